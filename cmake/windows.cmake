# The Windows program and its download: a windowed .exe (no console opens beside it) and a zip
# holding hollenby.exe, the English cue pack in the same folder, where the game looks for its
# cues, a folder per pack the build made (the game enters the one of the display language), and
# a short README.
set_target_properties(hollenby PROPERTIES WIN32_EXECUTABLE ON)

# The .exe's icon: the game's SVG rendered at the sizes Windows shows, put together by icotool
# (icoutils) into an .ico, which windres puts into the .exe as its first icon resource.
enable_language(RC)
include(${PROJECT_SOURCE_DIR}/packaging/icon/icon.cmake)
find_program(HOLLENBY_ICOTOOL icotool REQUIRED)
set(icon_dir ${CMAKE_BINARY_DIR}/icon)
file(MAKE_DIRECTORY ${icon_dir})
set(icon_pngs "")
foreach(size IN ITEMS 16 24 32 48 256)
  hollenby_icon_png(${size} ${icon_dir}/icon-${size}.png)
  list(APPEND icon_pngs ${icon_dir}/icon-${size}.png)
endforeach()
set(HOLLENBY_ICO ${icon_dir}/hollenby.ico)
# The largest goes in as PNG (--raw), as Windows keeps its 256-pixel icons.
list(POP_BACK icon_pngs largest)
add_custom_command(OUTPUT ${HOLLENBY_ICO}
                   COMMAND ${HOLLENBY_ICOTOOL} --create --output=${HOLLENBY_ICO} ${icon_pngs} --raw=${largest}
                   DEPENDS ${icon_pngs} ${largest} VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/packaging/icon/hollenby.rc.in ${icon_dir}/hollenby.rc @ONLY)
# Made here, compiled with the .exe in shell/: a target of this folder makes it first.
add_custom_target(hollenby_icon DEPENDS ${HOLLENBY_ICO})
add_dependencies(hollenby hollenby_icon)
set_source_files_properties(${icon_dir}/hollenby.rc PROPERTIES OBJECT_DEPENDS ${HOLLENBY_ICO})
target_sources(hollenby PRIVATE ${icon_dir}/hollenby.rc)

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
