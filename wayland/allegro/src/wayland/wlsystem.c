/*
 *      Allegro 4 on Wayland: the system driver.
 *
 *      Chosen where WAYLAND_DISPLAY names a compositor that answers, before
 *      the X11 driver, which the library's list tries next, so that a
 *      program in a Wayland session opens its window there itself, with no
 *      XWayland between; `[system] system = XWIN' (or WAYL) in the library's
 *      configuration chooses one. As the X11 driver: the library's Unix
 *      files, mutexes, background manager and pthread timer, the program's
 *      name as the window's title (and as its application id, which a
 *      desktop finds its entry by), and the close button the program's
 *      callback's alone. The desktop's colour depth is 32, what every
 *      compositor takes (wl_shm's XRGB8888); a program that draws in another
 *      is converted. A message goes to xmessage where an X display answers,
 *      as on X11, and to the terminal otherwise.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/types.h>
#include <sys/wait.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int wl_sys_init(void);
static void wl_sys_exit(void);
static void wl_sys_set_window_title(AL_CONST char *name);
static int wl_sys_set_close_button_callback(void (*proc)(void));
static void wl_sys_message(AL_CONST char *msg);
static int wl_sys_set_display_switch_mode(int mode);
static int wl_sys_desktop_color_depth(void);
static int wl_sys_get_desktop_resolution(int *width, int *height);
static void wl_sys_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode);
static _DRIVER_INFO *wl_sys_gfx_drivers(void);
static _DRIVER_INFO *wl_sys_digi_drivers(void);
static _DRIVER_INFO *wl_sys_midi_drivers(void);
static _DRIVER_INFO *wl_sys_keyboard_drivers(void);
static _DRIVER_INFO *wl_sys_mouse_drivers(void);
#ifdef ALLEGRO_HAVE_LINUX_JOYSTICK_H
static _DRIVER_INFO *wl_sys_joystick_drivers(void);
#endif
static _DRIVER_INFO *wl_sys_timer_drivers(void);


SYSTEM_DRIVER system_wayland =
{
   SYSTEM_WAYLAND,
   empty_string,
   empty_string,
   "Wayland",
   wl_sys_init,
   wl_sys_exit,
   _unix_get_executable_name,
   _unix_find_resource,
   wl_sys_set_window_title,
   wl_sys_set_close_button_callback,
   wl_sys_message,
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
   wl_sys_set_display_switch_mode,
   NULL, /* display_switch_lock */
   wl_sys_desktop_color_depth,
   wl_sys_get_desktop_resolution,
   wl_sys_get_gfx_safe_mode,
   _unix_yield_timeslice,
   _unix_create_mutex,
   _unix_destroy_mutex,
   _unix_lock_mutex,
   _unix_unlock_mutex,
   wl_sys_gfx_drivers,
   wl_sys_digi_drivers,
   wl_sys_midi_drivers,
   wl_sys_keyboard_drivers,
   wl_sys_mouse_drivers,
#ifdef ALLEGRO_HAVE_LINUX_JOYSTICK_H
   wl_sys_joystick_drivers,
#else
   NULL, /* joystick_driver_list */
#endif
   wl_sys_timer_drivers
};



/* wl_sys_init:
 *  Connects to the compositor that WAYLAND_DISPLAY names; fails, for the
 *  next system driver to be tried, where there is none.
 */
static int wl_sys_init(void)
{
   char tmp[256];

   _unix_read_os_type();

   if (_wl_connect() != 0)
      return -1;

   _unix_driver_lists_init();
   if (_unix_gfx_driver_list)
      _driver_list_append_list(&_unix_gfx_driver_list, _wl_gfx_driver_list);
   _unix_load_modules(SYSTEM_WAYLAND);

   _unix_bg_man = &_bg_man_pthreads;
   if (_unix_bg_man->init()) {
      wl_sys_exit();
      return -1;
   }

   get_executable_name(tmp, sizeof(tmp));
   _wl_set_app_id(get_filename(tmp));
   set_window_title(get_filename(tmp));

   set_display_switch_mode(SWITCH_BACKGROUND);

   return 0;
}



/* wl_sys_exit:
 *  Closes the connection, and shuts down what the system started.
 */
static void wl_sys_exit(void)
{
   _wl_disconnect();
   if (_unix_bg_man)
      _unix_bg_man->exit();
   _unix_unload_modules();
   _unix_driver_lists_shutdown();
}



/* wl_sys_set_window_title:
 *  Sets the window's title.
 */
static void wl_sys_set_window_title(AL_CONST char *name)
{
   char title[256];

   _wl_set_title(uconvert(name, U_CURRENT, title, U_UTF8, sizeof(title)));
}



/* wl_sys_set_close_button_callback:
 *  What the window's close button calls.
 */
static int wl_sys_set_close_button_callback(void (*proc)(void))
{
   _wl_set_close_callback(proc);
   return 0;
}



/* wl_sys_message:
 *  Shows a message: with xmessage where an X display answers (XWayland, say),
 *  as the X11 driver does, and on the terminal, stdout, otherwise. The text
 *  is always copied, and the newline added to the copy: uconvert() hands back
 *  the message itself where no conversion is needed, and a message as long
 *  as allegro_message() makes them has no room for one more byte.
 */
static void wl_sys_message(AL_CONST char *msg)
{
   char text[ALLEGRO_MESSAGE_SIZE + 1];
   AL_CONST char *x_display = getenv("DISPLAY");
   size_t len;
   int status;
   pid_t pid;

   do_uconvert(msg, U_CURRENT, text, U_UTF8, ALLEGRO_MESSAGE_SIZE);
   len = strlen(text);

   /* A newline at the end, so that xmessage takes no text for an option of its own. */
   if ((len == 0) || (text[len - 1] != '\n')) {
      text[len] = '\n';
      text[len + 1] = '\0';
   }

   if ((x_display) && (x_display[0])) {
      pid = fork();
      if (pid == 0) {
         execlp("xmessage", "xmessage", "-buttons", "OK:101", "-default", "OK", "-center", text, (char *)NULL);
         _exit(EXIT_FAILURE);
      }
      if ((pid > 0) && (waitpid(pid, &status, 0) == pid) && (WIFEXITED(status)) && (WEXITSTATUS(status) == 101))
         return;
   }

   fputs(text, stdout);
   fflush(stdout);
}



/* wl_sys_set_display_switch_mode:
 *  The program runs on in the background, as on X11.
 */
static int wl_sys_set_display_switch_mode(int mode)
{
   return (mode == SWITCH_BACKGROUND) ? 0 : -1;
}



/* wl_sys_desktop_color_depth:
 *  What every compositor takes: 32 bits.
 */
static int wl_sys_desktop_color_depth(void)
{
   return 32;
}



/* wl_sys_get_desktop_resolution:
 *  The first output's current mode; -1 if it has said none.
 */
static int wl_sys_get_desktop_resolution(int *width, int *height)
{
   _wl_output_size(width, height);
   return ((*width > 0) && (*height > 0)) ? 0 : -1;
}



/* wl_sys_get_gfx_safe_mode:
 *  A window, as the X11 driver's, at the desktop's depth.
 */
static void wl_sys_get_gfx_safe_mode(int *driver, struct GFX_MODE *mode)
{
   *driver = GFX_WAYLAND;
   mode->width = 320;
   mode->height = 200;
   mode->bpp = 32;
}



/* wl_sys_gfx_drivers:
 *  The library's Unix list with the window added (see wl_sys_init).
 */
static _DRIVER_INFO *wl_sys_gfx_drivers(void)
{
   return _unix_gfx_driver_list;
}



/* wl_sys_digi_drivers, wl_sys_midi_drivers:
 *  The library's Unix sound drivers.
 */
static _DRIVER_INFO *wl_sys_digi_drivers(void)
{
   return _unix_digi_driver_list;
}

static _DRIVER_INFO *wl_sys_midi_drivers(void)
{
   return _unix_midi_driver_list;
}



/* wl_sys_keyboard_drivers, wl_sys_mouse_drivers:
 *  The seat's (wldrv.c).
 */
static _DRIVER_INFO *wl_sys_keyboard_drivers(void)
{
   return _wl_keyboard_driver_list;
}

static _DRIVER_INFO *wl_sys_mouse_drivers(void)
{
   return _wl_mouse_driver_list;
}



#ifdef ALLEGRO_HAVE_LINUX_JOYSTICK_H
/* wl_sys_joystick_drivers:
 *  Linux's joysticks, as on X11.
 */
static _DRIVER_INFO *wl_sys_joystick_drivers(void)
{
   return _linux_joystick_driver_list;
}
#endif



/* wl_sys_timer_drivers:
 *  The library's pthread timer (wldrv.c).
 */
static _DRIVER_INFO *wl_sys_timer_drivers(void)
{
   return _wl_timer_driver_list;
}
