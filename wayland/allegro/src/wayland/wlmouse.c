/*
 *      Allegro 4 on Wayland: the mouse driver.
 *
 *      The seat's pointer over the window (wlinput.c), on the connection's
 *      thread as the compositor sends it: mouse_x and mouse_y in screen
 *      pixels (from the picture's corner, where the compositor sized the
 *      window and the picture is in its middle), held within the range the program sets, the left, right and
 *      middle buttons, and the wheel. The compositor's cursor is hidden over
 *      the window while the driver runs, as the X11 driver hides the X
 *      cursor. A Wayland client cannot move the pointer: position() moves
 *      the library's alone.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int wl_mouse_init(void);
static void wl_mouse_exit(void);
static void wl_mouse_position(int x, int y);
static void wl_mouse_set_range(int x1, int y1, int x2, int y2);
static void wl_mouse_get_mickeys(int *mickeyx, int *mickeyy);


MOUSE_DRIVER mouse_wayland =
{
   MOUSE_WAYLAND,
   empty_string,
   empty_string,
   "Wayland mouse",
   wl_mouse_init,
   wl_mouse_exit,
   NULL, /* poll */
   NULL, /* timer_poll */
   wl_mouse_position,
   wl_mouse_set_range,
   NULL, /* set_speed */
   wl_mouse_get_mickeys,
   NULL, /* analyse_data */
   NULL, /* enable_hardware_cursor */
   NULL  /* select_system_cursor */
};


static int range_x1 = 0, range_y1 = 0, range_x2 = 319, range_y2 = 199;
static int last_x = 0, last_y = 0;
/* Added to on the connection's thread, read and reset on the program's: atomically. */
static int mickey_x = 0, mickey_y = 0;



/* clamp:
 *  `value' held within `low' and `high'.
 */
static int clamp(int value, int low, int high)
{
   return (value < low) ? low : ((value > high) ? high : value);
}



/* on_pointer:
 *  The pointer over the window: where, its buttons (1 left, 2 right, 4
 *  middle, as the library's are) and the wheels' notches so far.
 */
static void on_pointer(int x, int y, int buttons, int wheel, int hwheel)
{
   int origin_x, origin_y;

   _wl_picture_origin(&origin_x, &origin_y);
   x -= origin_x;
   y -= origin_y;
   __atomic_fetch_add(&mickey_x, x - last_x, __ATOMIC_SEQ_CST);
   __atomic_fetch_add(&mickey_y, y - last_y, __ATOMIC_SEQ_CST);
   last_x = x;
   last_y = y;

   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   _mouse_b = buttons;
   _mouse_z = wheel;
   _mouse_w = hwheel;
   _handle_mouse_input();
}



/* wl_mouse_init:
 *  Takes the seat's pointer; the mouse has three buttons.
 */
static int wl_mouse_init(void)
{
   _wl_lock();
   _wl_pointer_handler = on_pointer;
   _wl_unlock();
   _wl_hide_cursor(TRUE);
   return 3;
}



/* wl_mouse_exit:
 *  Lets it go, and the cursor shows again.
 */
static void wl_mouse_exit(void)
{
   _wl_lock();
   _wl_pointer_handler = NULL;
   _wl_unlock();
   _wl_hide_cursor(FALSE);
}



/* wl_mouse_position:
 *  Puts the library's pointer at (x, y), within the range.
 */
static void wl_mouse_position(int x, int y)
{
   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   __atomic_store_n(&mickey_x, 0, __ATOMIC_SEQ_CST);
   __atomic_store_n(&mickey_y, 0, __ATOMIC_SEQ_CST);
}



/* wl_mouse_set_range:
 *  Sets the range that the pointer is held within.
 */
static void wl_mouse_set_range(int x1, int y1, int x2, int y2)
{
   range_x1 = x1;
   range_y1 = y1;
   range_x2 = x2;
   range_y2 = y2;
   wl_mouse_position(_mouse_x, _mouse_y);
}



/* wl_mouse_get_mickeys:
 *  How far the pointer moved since it was last asked, in screen pixels.
 */
static void wl_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = __atomic_exchange_n(&mickey_x, 0, __ATOMIC_SEQ_CST);
   *mickeyy = __atomic_exchange_n(&mickey_y, 0, __ATOMIC_SEQ_CST);
}
