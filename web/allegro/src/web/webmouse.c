/*
 *      Allegro 4 in a web browser: the mouse driver.
 *
 *      The pointer's moves, buttons and wheel reach the library on the
 *      page's own thread, as they happen. Positions are screen pixels of the
 *      canvas, however the page scales it; moves off the canvas hold the
 *      pointer at its edge, within the range the program set. The wheel and
 *      the right button over the canvas are the program's: the page neither
 *      scrolls for them nor opens its context menu.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int web_mouse_init(void);
static void web_mouse_exit(void);
static void web_mouse_position(int x, int y);
static void web_mouse_set_range(int x1, int y1, int x2, int y2);
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy);


MOUSE_DRIVER mouse_web =
{
   MOUSE_WEB,
   empty_string,
   empty_string,
   "Web browser mouse",
   web_mouse_init,
   web_mouse_exit,
   NULL, /* poll */
   NULL, /* timer_poll */
   web_mouse_position,
   web_mouse_set_range,
   NULL, /* set_speed */
   web_mouse_get_mickeys,
   NULL, /* analyse_data */
   NULL, /* enable_hardware_cursor */
   NULL  /* select_system_cursor */
};


static int range_x1 = 0, range_y1 = 0, range_x2 = 639, range_y2 = 479;
static int last_x = 0, last_y = 0;
/* Added to on the page's thread, read and reset on the program's: atomically. */
static int mickey_x = 0, mickey_y = 0;



/* clamp:
 *  `value' held within `low' and `high'.
 */
static int clamp(int value, int low, int high)
{
   return (value < low) ? low : ((value > high) ? high : value);
}



/* on_pointer:
 *  Moves and buttons, from anywhere on the page; TRUE if the page should not
 *  act on a press as well.
 */
static int on_pointer(int x, int y, int inside, int buttons, int pressed)
{
   __atomic_fetch_add(&mickey_x, x - last_x, __ATOMIC_SEQ_CST);
   __atomic_fetch_add(&mickey_y, y - last_y, __ATOMIC_SEQ_CST);
   last_x = x;
   last_y = y;

   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   /* The DOM's buttons are 1 left, 2 right, 4 middle, as the library's are. */
   _mouse_b = buttons;
   _handle_mouse_input();

   /* A press on the canvas is the program's; the rest of the page keeps its clicks. */
   return inside && pressed;
}



/* on_wheel:
 *  A notch away from the user turns the wheel up, as the library counts it.
 */
static void on_wheel(int notches)
{
   _mouse_z += notches;
   _handle_mouse_input();
}



/* web_mouse_init:
 *  Listens for the pointer and the wheel; the mouse has three buttons.
 */
static int web_mouse_init(void)
{
   if (_web_mouse_listen(on_pointer, on_wheel) != 0)
      return -1;
   return 3;
}



/* web_mouse_exit:
 *  Stops listening.
 */
static void web_mouse_exit(void)
{
   _web_mouse_listen(NULL, NULL);
}



/* web_mouse_position:
 *  Puts the library's pointer at (x, y), within the range; the page's own
 *  pointer stays where the user has it.
 */
static void web_mouse_position(int x, int y)
{
   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   __atomic_store_n(&mickey_x, 0, __ATOMIC_SEQ_CST);
   __atomic_store_n(&mickey_y, 0, __ATOMIC_SEQ_CST);
}



/* web_mouse_set_range:
 *  Sets the range that the pointer is held within.
 */
static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   range_x1 = x1;
   range_y1 = y1;
   range_x2 = x2;
   range_y2 = y2;
   web_mouse_position(_mouse_x, _mouse_y);
}



/* web_mouse_get_mickeys:
 *  How far the pointer moved since it was last asked, in screen pixels.
 */
static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = __atomic_exchange_n(&mickey_x, 0, __ATOMIC_SEQ_CST);
   *mickeyy = __atomic_exchange_n(&mickey_y, 0, __ATOMIC_SEQ_CST);
}
