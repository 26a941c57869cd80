/*
 *      Allegro 4 on Wayland: the drivers of the port.
 *
 *      Included from alunix.h when ALLEGRO_WITH_WAYLAND is defined, as the
 *      X11 drivers' part of it is with ALLEGRO_WITH_XWINDOWS: the same
 *      program opens its window on a Wayland compositor itself where
 *      WAYLAND_DISPLAY names one, and on X11 otherwise.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#ifndef ALLEGRO_WITH_WAYLAND
   #error bad include
#endif


#define SYSTEM_WAYLAND           AL_ID('W','A','Y','L')
#define GFX_WAYLAND              AL_ID('W','A','Y','L')
#define GFX_WAYLAND_FULLSCREEN   AL_ID('W','A','Y','F')
#define KEYBOARD_WAYLAND         AL_ID('W','A','Y','L')
#define MOUSE_WAYLAND            AL_ID('W','A','Y','L')


AL_VAR(SYSTEM_DRIVER, system_wayland);
AL_VAR(GFX_DRIVER, gfx_wayland);
AL_VAR(GFX_DRIVER, gfx_wayland_fullscreen);
AL_VAR(KEYBOARD_DRIVER, keyboard_wayland);
AL_VAR(MOUSE_DRIVER, mouse_wayland);
