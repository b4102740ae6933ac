# The game's icon rendered from packaging/hollenby.svg at build time with rsvg-convert
# (librsvg2-bin): a PNG of one size, for the window's own icon and the Windows .ico.
find_program(HOLLENBY_RSVG_CONVERT rsvg-convert REQUIRED)
set(HOLLENBY_ICON_SVG ${CMAKE_CURRENT_LIST_DIR}/../hollenby.svg)
set(HOLLENBY_ICON_DIR ${CMAKE_CURRENT_LIST_DIR})

# hollenby_icon_png(SIZE OUT): OUT becomes the icon as a SIZE x SIZE PNG.
function(hollenby_icon_png size out)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${HOLLENBY_RSVG_CONVERT} --width=${size} --height=${size} --format=png
                             --output=${out} ${HOLLENBY_ICON_SVG}
                     DEPENDS ${HOLLENBY_ICON_SVG} VERBATIM)
endfunction()
