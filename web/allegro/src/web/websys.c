/*
 *      Allegro 4 in a web browser: the system driver.
 *
 *      The browser is run as a Unix platform without a console: the
 *      library's Unix code finds files and runs the timer thread; this
 *      driver adds the page's graphics, keyboard, mouse and message box. It
 *      answers 32 for the desktop's colour depth, which is what a canvas
 *      holds. It names no sound or MIDI drivers of its own, so that the
 *      library's lists of them, and the drivers they bring, are linked only
 *      into a program that installs sound.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <sched.h>
#include <math.h>
#include <stdio.h>
#include <emscripten/threading.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int web_sys_init(void);
static void web_sys_exit(void);
static void web_sys_get_executable_name(char *output, int size);
static void web_sys_set_window_title(AL_CONST char *name);
static int web_sys_set_close_button_callback(void (*proc)(void));
static void web_sys_message(AL_CONST char *msg);
static int web_sys_set_display_switch_mode(int mode);
static int web_sys_desktop_color_depth(void);
static int web_sys_get_desktop_resolution(int *width, int *height);
static void web_sys_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode);
static void web_sys_yield_timeslice(void);
static _DRIVER_INFO *web_sys_gfx_drivers(void);
static _DRIVER_INFO *web_sys_keyboard_drivers(void);
static _DRIVER_INFO *web_sys_mouse_drivers(void);
static _DRIVER_INFO *web_sys_timer_drivers(void);


SYSTEM_DRIVER system_web =
{
   SYSTEM_WEB,
   empty_string,
   empty_string,
   "Web browser",
   web_sys_init,
   web_sys_exit,
   web_sys_get_executable_name,
   _unix_find_resource,
   web_sys_set_window_title,
   web_sys_set_close_button_callback,
   web_sys_message,
   NULL, /* assert */
   NULL, /* save_console_state */
   NULL, /* restore_console_state */
   NULL, /* create_bitmap */
   NULL, /* created_bitmap */
   NULL, /* create_sub_bitmap */
   NULL, /* created_sub_bitmap */
   NULL, /* destroy_bitmap */
   NULL, /* read_hardware_palette */
   NULL, /* set_palette_range */
   NULL, /* get_vtable */
   web_sys_set_display_switch_mode,
   NULL, /* display_switch_lock */
   web_sys_desktop_color_depth,
   web_sys_get_desktop_resolution,
   web_sys_get_gfx_safe_mode,
   web_sys_yield_timeslice,
   _unix_create_mutex,
   _unix_destroy_mutex,
   _unix_lock_mutex,
   _unix_unlock_mutex,
   web_sys_gfx_drivers,
   NULL, /* digi_drivers: the library's own list, _digi_driver_list */
   NULL, /* midi_drivers: the library's own list, _midi_driver_list */
   web_sys_keyboard_drivers,
   web_sys_mouse_drivers,
   NULL, /* joystick_drivers */
   web_sys_timer_drivers
};



/* The graphics drivers: the program's own list (BEGIN_GFX_DRIVER_LIST), or
 * the library's Unix one, with the canvas after them.
 */
static _DRIVER_INFO *gfx_drivers = NULL;



/* web_sys_init:
 *  Makes the list of graphics drivers; the page is there already, nothing
 *  else to open. The sound and MIDI drivers are the library's own lists,
 *  which only a program that installs sound links (see below). Fails, with
 *  the library's words, when there is no memory for the list.
 */
static int web_sys_init(void)
{
   _unix_read_os_type();

   gfx_drivers = _create_driver_list();
   if (!gfx_drivers) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return -1;
   }
   _driver_list_append_list(&gfx_drivers, _gfx_driver_list);
   _driver_list_append_list(&gfx_drivers, _web_gfx_driver_list);

   return 0;
}



/* web_sys_exit:
 *  Frees the list of graphics drivers.
 */
static void web_sys_exit(void)
{
   if (gfx_drivers) {
      _destroy_driver_list(gfx_drivers);
      gfx_drivers = NULL;
   }
}



/* web_sys_get_executable_name:
 *  The program's name as the page runs it (argv[0]). A page has no file of
 *  its own to name, and the library's Unix way asks the process file system
 *  (/proc/self/exe) and the ps command, which a page has not.
 */
static void web_sys_get_executable_name(char *output, int size)
{
   AL_CONST char *name = ((__crt0_argc > 0) && (__crt0_argv[0])) ? __crt0_argv[0] : "program";

   do_uconvert(name, U_ASCII, output, U_CURRENT, size);
}



/* web_sys_set_window_title:
 *  The page's title stands for the window's.
 */
static void web_sys_set_window_title(AL_CONST char *name)
{
   char title[256];

   _web_set_title(uconvert(name, U_CURRENT, title, U_UTF8, sizeof(title)));
}



/* web_sys_set_close_button_callback:
 *  A page has no close button of its own to report.
 */
static int web_sys_set_close_button_callback(void (*proc)(void))
{
   return (proc ? -1 : 0);
}



/* web_sys_message:
 *  Shows the message in a modal box on the page and waits until the user
 *  has pressed its OK button, as xmessage does on X11. Where the page
 *  cannot show its box, the browser's own alert has shown the text; where
 *  it cannot show that either, the text goes to the console.
 */
static void web_sys_message(AL_CONST char *msg)
{
   char buf[ALLEGRO_MESSAGE_SIZE];
   AL_CONST char *text = uconvert(msg, U_CURRENT, buf, U_UTF8, sizeof(buf));
   volatile int done = 0;

   if (_web_message_open(text, &done) < 0) {
      fputs(text, stderr);
      return;
   }

   while (!__atomic_load_n(&done, __ATOMIC_SEQ_CST))
      emscripten_futex_wait((void *)&done, 0, INFINITY);
}



/* web_sys_set_display_switch_mode:
 *  The program runs on while the page is hidden, and the canvas keeps
 *  what is drawn meanwhile.
 */
static int web_sys_set_display_switch_mode(int mode)
{
   return ((mode == SWITCH_BACKGROUND) || (mode == SWITCH_BACKAMNESIA)) ? 0 : -1;
}



/* web_sys_desktop_color_depth:
 *  A canvas holds 8-bit red, green and blue: the screen is 32-bit.
 */
static int web_sys_desktop_color_depth(void)
{
   return 32;
}



/* web_sys_get_desktop_resolution:
 *  The size of the screen the browser runs on.
 */
static int web_sys_get_desktop_resolution(int *width, int *height)
{
   _web_screen_size(width, height);
   return 0;
}



/* web_sys_get_gfx_safe_mode:
 *  The canvas, at 640x480 and 32 bits.
 */
static void web_sys_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode)
{
   *driver = GFX_WEB_CANVAS;
   mode->width = 640;
   mode->height = 480;
   mode->bpp = 32;
}



/* web_sys_yield_timeslice:
 *  Lets the other threads run; the library's Unix version waits in
 *  select(), which does not wait here.
 */
static void web_sys_yield_timeslice(void)
{
   sched_yield();
}



/* web_sys_gfx_drivers:
 *  The program's or the library's list with the canvas added (see
 *  web_sys_init).
 */
static _DRIVER_INFO *web_sys_gfx_drivers(void)
{
   return gfx_drivers;
}



/* web_sys_keyboard_drivers:
 *  The page's keyboard (webdrv.c).
 */
static _DRIVER_INFO *web_sys_keyboard_drivers(void)
{
   return _web_keyboard_driver_list;
}



/* web_sys_mouse_drivers:
 *  The page's mouse (webdrv.c).
 */
static _DRIVER_INFO *web_sys_mouse_drivers(void)
{
   return _web_mouse_driver_list;
}



/* web_sys_timer_drivers:
 *  The library's timer thread, which sleeps in the browser (webdrv.c).
 */
static _DRIVER_INFO *web_sys_timer_drivers(void)
{
   return _web_timer_driver_list;
}
