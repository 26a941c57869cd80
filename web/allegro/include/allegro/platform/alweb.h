/*
 *      Allegro 4 in a web browser: the drivers of the port, and its main.
 *
 *      The browser is a Unix platform here (Emscripten's), so this header
 *      is included from alunix.h when ALLEGRO_WEB is defined, as the Linux
 *      console's part of it is when ALLEGRO_LINUX is.
 *
 *      The browser's own thread belongs to the page: the program runs on a
 *      thread of its own (Emscripten's PROXY_TO_PTHREAD), while the page's
 *      thread draws the screen onto a canvas element once per display
 *      frame, and feeds the keyboard and mouse in.
 *
 *      The program's main is the library's to call, as on Mac OS X or QNX:
 *      END_OF_MAIN() hands it to the port's main (webmain.c), which runs
 *      it on the program's thread and then shuts the library down on that
 *      thread. WebAssembly calls a function only with the parameters it was
 *      defined with, so the hand-over calls main(void) without arguments
 *      and main(int, char **) with them. A program built with
 *      ALLEGRO_NO_MAGIC_MAIN keeps its main, and the library's exit handler
 *      then shuts it down on the page's thread, where nothing may wait.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#ifndef ALLEGRO_WEB
   #error bad include
#endif


#define SYSTEM_WEB               AL_ID('W','E','B',' ')
#define GFX_WEB_CANVAS           AL_ID('W','C','N','V')
#define KEYBOARD_WEB             AL_ID('W','E','B','K')
#define MOUSE_WEB                AL_ID('W','E','B','M')


AL_VAR(SYSTEM_DRIVER, system_web);
AL_VAR(GFX_DRIVER, gfx_web_canvas);
AL_VAR(KEYBOARD_DRIVER, keyboard_web);
AL_VAR(MOUSE_DRIVER, mouse_web);


/* The program's main, as END_OF_MAIN() hands it over. */
#ifdef __cplusplus
   extern "C" int _web_main(int argc, char *argv[]);
#else
   extern int _web_main(int argc, char *argv[]);
#endif


#ifndef ALLEGRO_NO_MAGIC_MAIN
   #define ALLEGRO_MAGIC_MAIN
   #define main _mangled_main
   #undef END_OF_MAIN
   #ifdef __cplusplus
      #define END_OF_MAIN()                                                   \
         inline int _web_call_main(int (*m)(void), int, char **)              \
         {                                                                    \
            return m();                                                       \
         }                                                                    \
         inline int _web_call_main(int (*m)(int, char **), int c, char **v)   \
         {                                                                    \
            return m(c, v);                                                   \
         }                                                                    \
         int _web_main(int argc, char *argv[])                                \
         {                                                                    \
            return _web_call_main(_mangled_main, argc, argv);                 \
         }
   #else
      #define END_OF_MAIN()                                                   \
         int _web_main(int argc, char *argv[])                                \
         {                                                                    \
            return _Generic(&_mangled_main,                                   \
               int (*)(void): ((int (*)(void))_mangled_main)(),               \
               default: ((int (*)(int, char **))_mangled_main)(argc, argv));  \
         }
   #endif
#endif
