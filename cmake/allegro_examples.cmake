# The library's own examples (examples/ in its source tarball, COMBSWEEP_ALLEGRO_TARBALL, which the
# scripts check against Debian's .dsc before they build): unpacked once into `dir`, where
# combsweep_allegro_examples leaves exhello.c and the rest with the data they load.
function(combsweep_allegro_examples dir)
  if(EXISTS ${dir}/exhello.c)
    return()
  endif()
  set(unpacked ${dir}-unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(ARCHIVE_EXTRACT INPUT ${COMBSWEEP_ALLEGRO_TARBALL} DESTINATION ${unpacked} PATTERNS "*/examples/*")
  file(GLOB found LIST_DIRECTORIES true ${unpacked}/*/examples)
  if(NOT found)
    message(FATAL_ERROR "no examples/ in ${COMBSWEEP_ALLEGRO_TARBALL}")
  endif()
  file(REMOVE_RECURSE ${dir})
  file(RENAME ${found} ${dir})
  file(REMOVE_RECURSE ${unpacked})
endfunction()
