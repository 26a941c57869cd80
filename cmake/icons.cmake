# The program's icon at a given size, rendered from data/combsweep.svg in the build
# with rsvg-convert (from librsvg2-bin); RSVG_CONVERT is false when it is missing.
find_program(RSVG_CONVERT rsvg-convert)

# Sets `out_var` to the PNG of the icon at `size` x `size` pixels, and adds the rule that makes it.
function(combsweep_icon_png size out_var)
  set(svg ${PROJECT_SOURCE_DIR}/data/combsweep.svg)
  set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/combsweep.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  set(${out_var} ${png} PARENT_SCOPE)
endfunction()
