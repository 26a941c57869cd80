/*
 *      Allegro 4 on Wayland: the lists of the port's drivers.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


_DRIVER_INFO _wl_gfx_driver_list[] =
{
   {  GFX_WAYLAND,             &gfx_wayland,             TRUE  },
   {  GFX_WAYLAND_FULLSCREEN,  &gfx_wayland_fullscreen,  TRUE  },
   {  0,                       NULL,                     0     }
};


_DRIVER_INFO _wl_keyboard_driver_list[] =
{
   {  KEYBOARD_WAYLAND,        &keyboard_wayland,        TRUE  },
   {  0,                       NULL,                     0     }
};


_DRIVER_INFO _wl_mouse_driver_list[] =
{
   {  MOUSE_WAYLAND,           &mouse_wayland,           TRUE  },
   {  0,                       NULL,                     0     }
};


/* The library's Unix timer thread, as the X11 driver has it. */
_DRIVER_INFO _wl_timer_driver_list[] =
{
   {  TIMERDRV_UNIX_PTHREADS,  &timerdrv_unix_pthreads,  TRUE  },
   {  0,                       NULL,                     0     }
};
