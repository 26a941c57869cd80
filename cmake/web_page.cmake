# Writes the page, SITE/index.html, from IN, telling page.js which script the
# program's threads start from: combsweep.worker.js where the link made one
# (Emscripten before 3.1.58), else combsweep.js itself.
#
#   cmake -DIN=web/page/index.html -DSITE=dir -P cmake/web_page.cmake
if(EXISTS ${SITE}/combsweep.worker.js)
  set(THREADS combsweep.worker.js)
else()
  set(THREADS combsweep.js)
endif()
configure_file(${IN} ${SITE}/index.html @ONLY)
