/*
 *      Allegro 4 in a web browser: the drivers of the port.
 *
 *      The browser is a Unix platform here (Emscripten's), so this header
 *      is included from alunix.h when ALLEGRO_WEB is defined, as the Linux
 *      console's part of it is when ALLEGRO_LINUX is.
 *
 *      The program runs on a worker thread (Emscripten's PROXY_TO_PTHREAD);
 *      the page's own thread draws the screen onto a canvas element once
 *      per display frame, and feeds the keyboard and mouse in.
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
