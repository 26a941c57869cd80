# Packs FILES (paths relative to FROM, or absolute paths, which are packed by
# their names alone), and those of OPTIONAL (relative to FROM) that are
# there, into the zip ZIP, the same bytes every
# time for the same files: copies of them with fixed permissions (755 for
# executables, 644 for the rest), all dated SOURCE_DATE_EPOCH (from the
# environment; else the date of the last commit of SOURCE_DIR; else 1980), in
# the order given, with no extra attributes, the dates written in UTC.
#
#   cmake -DZIP=out.zip -DFROM=dir -DFILES="a;b" [-DOPTIONAL="c"] -DSTAGE=dir -DSOURCE_DIR=dir -P cmake/zip.cmake
find_program(ZIP_PROGRAM zip REQUIRED)

foreach(entry ${OPTIONAL})
  if(EXISTS ${FROM}/${entry})
    list(APPEND FILES ${entry})
  endif()
endforeach()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    set(epoch 315532800)  # 1980-01-01, the first date a zip can hold
  endif()
endif()

file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${ZIP})
set(names)
foreach(entry ${FILES})
  if(IS_ABSOLUTE ${entry})
    set(source ${entry})
    get_filename_component(name ${entry} NAME)
  else()
    set(source ${FROM}/${entry})
    set(name ${entry})
  endif()
  if(IS_DIRECTORY ${source})
    message(FATAL_ERROR "${source} is a directory: name its files")
  endif()
  execute_process(COMMAND test -x ${source} RESULT_VARIABLE not_executable)
  if(not_executable)
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  else()
    set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
  get_filename_component(dir ${STAGE}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  configure_file(${source} ${STAGE}/${name} COPYONLY)
  file(CHMOD ${STAGE}/${name} PERMISSIONS ${mode})
  execute_process(COMMAND touch -h -d @${epoch} ${STAGE}/${name} COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND names ${name})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q ${ZIP} ${names}
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${STAGE})
