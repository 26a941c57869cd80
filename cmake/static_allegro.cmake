# The static Allegro 4 that a script of ours builds from the library's sources
# (scripts/build-windows, scripts/build-web), installed in
# COMBSWEEP_ALLEGRO_PREFIX, as the imported target `allegro_static`; the
# platform adds what else it needs to the target.
set(COMBSWEEP_ALLEGRO_PREFIX "" CACHE PATH "where the static build of Allegro 4 for this platform is installed")

# Makes `allegro_static`, for the whole build (a program of the tests' own links it too), or says
# which script builds the library if it is not there.
function(combsweep_static_allegro script)
  if(NOT EXISTS ${COMBSWEEP_ALLEGRO_PREFIX}/lib/liballeg.a)
    message(FATAL_ERROR "no static Allegro in COMBSWEEP_ALLEGRO_PREFIX='${COMBSWEEP_ALLEGRO_PREFIX}': "
                        "build it with ${script}")
  endif()
  add_library(allegro_static STATIC IMPORTED GLOBAL)
  set_target_properties(allegro_static PROPERTIES
    IMPORTED_LOCATION ${COMBSWEEP_ALLEGRO_PREFIX}/lib/liballeg.a
    INTERFACE_INCLUDE_DIRECTORIES ${COMBSWEEP_ALLEGRO_PREFIX}/include
    INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK)
endfunction()
