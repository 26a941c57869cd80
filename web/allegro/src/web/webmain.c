/*
 *      Allegro 4 in a web browser: the program's main, as the library runs it.
 *
 *      Emscripten runs main on the program's own thread (PROXY_TO_PTHREAD),
 *      so that its loops never hold the page up. This main runs the
 *      program's (handed over by END_OF_MAIN(), see alweb.h) and then shuts
 *      the library down on the same thread, as its exit handler does on
 *      every other platform. Emscripten runs the exit handlers on the page's
 *      thread instead, where the library would wait for its timer thread
 *      to stop: the handler finds nothing left to do by then. A program that
 *      ends with exit() gets the same: the port's exit, linked in the
 *      library's place (-Wl,--wrap=exit, among the library's link options),
 *      shuts the library down on the thread that calls it first.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <emscripten/threading.h>

#include "allegro.h"

#undef main


extern int    __crt0_argc;
extern char **__crt0_argv;



/* main:
 *  Runs the program's main, then shuts the library down on this thread.
 */
int main(int argc, char *argv[])
{
   int status;

   __crt0_argc = argc;
   __crt0_argv = argv;

   status = _web_main(argc, argv);
   allegro_exit();

   return status;
}



/* __wrap_exit:
 *  The program's exit(): the library is shut down on the calling thread,
 *  the program's, before the process ends, as when main returns.
 */
void __real_exit(int status);

void __wrap_exit(int status)
{
   if (!emscripten_is_main_browser_thread())
      allegro_exit();

   __real_exit(status);
}
