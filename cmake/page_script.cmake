# Writes the page's script, OUT, from the page's scripts in SOURCES, in their
# order: one file, so that the browser asks the server for one script before
# the program rather than for each (a request each, on a plain HTTP/1.1 host,
# is what the page's start-up waited for). Each part begins with a line that
# names its file in web/page, so that an error's line is found there.
#
#   cmake "-DSOURCES=web/page/checks.js;...;web/page/page.js" -DOUT=site/page.js -P cmake/page_script.cmake
set(text "// combsweep's page: its scripts in web/page, joined in this order by its build.\n")
foreach(source ${SOURCES})
  get_filename_component(name ${source} NAME)
  file(READ ${source} part)
  string(APPEND text "\n// ---- web/page/${name} ----\n${part}")
endforeach()
# Written whole or not at all: a file half written is never served.
file(WRITE ${OUT}.part "${text}")
file(RENAME ${OUT}.part ${OUT})
