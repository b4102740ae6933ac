# Cross-builds for 32-bit Windows with Debian's mingw-w64, posix thread model (it has std::thread
# and std::mutex; the win32 one does not). The runtimes are linked in, so the .exe needs only
# Windows' own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(HOLLENBY_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${HOLLENBY_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOLLENBY_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HOLLENBY_MINGW}-windres)
set(CMAKE_OBJDUMP ${HOLLENBY_MINGW}-objdump)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and packages only from the mingw tree and from what we point at (SDL2_DIR, GTest_DIR).
set(CMAKE_FIND_ROOT_PATH /usr/${HOLLENBY_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
