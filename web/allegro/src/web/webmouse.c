/*
 *      Allegro 4 in a web browser: the mouse driver.
 *
 *      The pointer's moves, buttons and wheel reach the library on the
 *      page's own thread, as they happen. Positions are screen pixels of the
 *      canvas, however the page scales it; moves off the canvas hold the
 *      pointer at its edge, within the range the program set.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <emscripten/html5.h>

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
static int mickey_x = 0, mickey_y = 0;



static int clamp(int value, int low, int high)
{
   return (value < low) ? low : ((value > high) ? high : value);
}



/* on_mouse:
 *  Moves and buttons, from anywhere on the page.
 */
static EM_BOOL on_mouse(int event_type, AL_CONST EmscriptenMouseEvent *event, void *unused)
{
   int x, y;
   int inside = _web_canvas_point(event->clientX, event->clientY, &x, &y);

   mickey_x += x - last_x;
   mickey_y += y - last_y;
   last_x = x;
   last_y = y;

   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   /* The DOM's buttons are 1 left, 2 right, 4 middle, as the library's are. */
   _mouse_b = event->buttons & 7;
   _handle_mouse_input();

   /* A press on the canvas is the program's; the rest of the page keeps its clicks. */
   return inside && (event_type != EMSCRIPTEN_EVENT_MOUSEMOVE);
}



/* on_wheel:
 *  A notch away from the user turns the wheel up, as the library counts it.
 */
static EM_BOOL on_wheel(int event_type, AL_CONST EmscriptenWheelEvent *event, void *unused)
{
   int x, y;

   if (!_web_canvas_point(event->mouse.clientX, event->mouse.clientY, &x, &y))
      return FALSE;

   if (event->deltaY < 0)
      _mouse_z++;
   else if (event->deltaY > 0)
      _mouse_z--;
   _handle_mouse_input();

   return TRUE;
}



static void set_handlers(em_mouse_callback_func mouse_handler, em_wheel_callback_func wheel_handler)
{
   AL_CONST char *window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
   pthread_t page = EM_CALLBACK_THREAD_CONTEXT_MAIN_BROWSER_THREAD;

   emscripten_set_mousemove_callback_on_thread(window, NULL, TRUE, mouse_handler, page);
   emscripten_set_mousedown_callback_on_thread(window, NULL, TRUE, mouse_handler, page);
   emscripten_set_mouseup_callback_on_thread(window, NULL, TRUE, mouse_handler, page);
   emscripten_set_wheel_callback_on_thread(window, NULL, TRUE, wheel_handler, page);
}



static int web_mouse_init(void)
{
   set_handlers(on_mouse, on_wheel);
   return 3;
}



static void web_mouse_exit(void)
{
   set_handlers(NULL, NULL);
}



static void web_mouse_position(int x, int y)
{
   _mouse_x = clamp(x, range_x1, range_x2);
   _mouse_y = clamp(y, range_y1, range_y2);
   mickey_x = mickey_y = 0;
}



static void web_mouse_set_range(int x1, int y1, int x2, int y2)
{
   range_x1 = x1;
   range_y1 = y1;
   range_x2 = x2;
   range_y2 = y2;
   web_mouse_position(_mouse_x, _mouse_y);
}



static void web_mouse_get_mickeys(int *mickeyx, int *mickeyy)
{
   *mickeyx = mickey_x;
   *mickeyy = mickey_y;
   mickey_x = mickey_y = 0;
}
