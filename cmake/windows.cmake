# The Windows program and its download: a windowed .exe (no console opens beside it) and a zip
# holding hollenby.exe, the English cue pack in the same folder, where the game looks for its
# cues, a folder per pack the build made (the game enters the one of the display language), and
# a short README.
set_target_properties(hollenby PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS hollenby RUNTIME DESTINATION .)
install(DIRECTORY ${CMAKE_BINARY_DIR}/cues/ DESTINATION . FILES_MATCHING PATTERN "*.wav")
# English among them: a folder to start the game in for English on a Windows in another language.
foreach(lang IN LISTS HOLLENBY_PACKS)
  install(DIRECTORY ${HOLLENBY_PACK_DIR}/${lang} DESTINATION . FILES_MATCHING PATTERN "*.wav")
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Hollenby)
set(CPACK_PACKAGE_VENDOR Hollenby)
set(CPACK_PACKAGE_FILE_NAME hollenby-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
