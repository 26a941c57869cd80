/*
 *      Allegro 4 in a web browser: the lists of the port's drivers.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


_DRIVER_INFO _web_gfx_driver_list[] =
{
   {  GFX_WEB_CANVAS,          &gfx_web_canvas,          TRUE  },
   {  0,                       NULL,                     0     }
};


_DRIVER_INFO _web_keyboard_driver_list[] =
{
   {  KEYBOARD_WEB,            &keyboard_web,            TRUE  },
   {  0,                       NULL,                     0     }
};


_DRIVER_INFO _web_mouse_driver_list[] =
{
   {  MOUSE_WEB,               &mouse_web,               TRUE  },
   {  0,                       NULL,                     0     }
};


/* The library's Unix timer thread, which paces itself by the time that has
 * really gone by, serves the browser too (it waits in webtimer.c).
 */
_DRIVER_INFO _web_timer_driver_list[] =
{
   {  TIMERDRV_UNIX_PTHREADS,  &timerdrv_unix_pthreads,  TRUE  },
   {  0,                       NULL,                     0     }
};
