/*
 *      Allegro 4 on Wayland: what the files of the port share.
 *
 *      Included from aintunix.h when ALLEGRO_WITH_WAYLAND is defined.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#ifndef AINTWL_H
#define AINTWL_H

#ifdef __cplusplus
extern "C" {
#endif


struct wl_display;
struct wl_output;
struct wl_surface;
struct wl_shm;
struct xdg_toplevel;


/* Driver lists of the port (wldrv.c). */
AL_ARRAY(_DRIVER_INFO, _wl_gfx_driver_list);
AL_ARRAY(_DRIVER_INFO, _wl_keyboard_driver_list);
AL_ARRAY(_DRIVER_INFO, _wl_mouse_driver_list);
AL_ARRAY(_DRIVER_INFO, _wl_timer_driver_list);


/* The connection to the compositor (wldisplay.c): opened by the system
 * driver, with a thread of its own that reads and handles every event. Only
 * that thread reads the connection; another thread that makes objects whose
 * events must not be missed holds the lock while it makes them and gives
 * them their listeners.
 */

/* Connects to the compositor that WAYLAND_DISPLAY names (never to a default
 * one: a program with no such variable is not in a Wayland session), binds
 * what the port needs and starts the thread. 0 on success; -1 with
 * allegro_error set otherwise.
 */
extern int _wl_connect(void);
extern void _wl_disconnect(void);

/* The lock around the connection's dispatching. */
extern void _wl_lock(void);
extern void _wl_unlock(void);

/* What the connection offers, once connected (NULL for what it lacks). */
extern struct wl_display *_wl_display(void);
extern void *_wl_global(AL_CONST char *interface_name);

/* The width and height of the first output, 0 while it has not said. */
extern void _wl_output_size(int *width, int *height);
/* The scale of an output (of the first, if NULL): 1, or 2 and more on a HiDPI
 * screen; 0 for one that is not bound.
 */
extern int _wl_output_scale(struct wl_output *output);

/* What the connection's thread does after each round of events, and at once
 * after _wl_wake() (NULL for nothing): the window's drawing.
 */
extern void _wl_set_redraw(void (*proc)(void));
extern void _wl_wake(void);


/* Where the picture is in the window, in the window's pixels: its middle,
 * where the compositor gave the window a size of its own (wlgfx.c).
 */
extern void _wl_picture_origin(int *x, int *y);


/* The window (wlwindow.c): a toplevel surface of `w' x `h', full screen
 * where `fullscreen' says so, framed by libdecor where it is there, by the
 * compositor where it offers to, bare otherwise. `on_frame' runs on the
 * connection's thread at each frame callback of the surface. Returns once
 * the compositor lets the window be drawn: 0; or -1 with allegro_error set.
 */
extern int _wl_create_window(int w, int h, int fullscreen, void (*on_frame)(void));
/* The size the compositor gives the window, where it gives one (maximized,
 * full screen or tiled); 0 x 0 where the window is its own size.
 */
extern void _wl_window_size(int *width, int *height);
extern void _wl_destroy_window(void);
/* The window's surface, NULL when there is none. */
extern struct wl_surface *_wl_window_surface(void);
/* The scale the window is to be drawn at, in 120ths (120 for 1, 180 for 1.5):
 * the one the compositor prefers for it, where it says one
 * (wp_fractional_scale_v1), else the largest of the outputs it is on. With
 * `*by_viewport' TRUE, a buffer of any size is shown at the window's size
 * (wp_viewporter), and the scale may be any; else it is a whole one, given
 * as the buffer's scale.
 */
extern int _wl_window_scale(int *by_viewport);
/* The buffer attached next is for a window of `w' x `h' at `scale' (in 120ths). */
extern void _wl_window_set_buffer_scale(int scale, int by_viewport, int w, int h);
/* The window is no longer on `output'. */
extern void _wl_window_output_gone(struct wl_output *output);
/* Asks for a frame callback after the surface's next commit, unless one is awaited. */
extern void _wl_request_frame(void);
extern int _wl_frame_pending(void);
/* What the window's frame does on the connection's thread after each round of events. */
extern void _wl_window_dispatch(void);
/* The window's title, its application id (the program's name, set before the
 * window is made) and the program's callback for its close button.
 */
extern void _wl_set_title(AL_CONST char *title);
extern void _wl_set_app_id(AL_CONST char *name);
extern void _wl_set_close_callback(void (*proc)(void));


/* Input, handed to the keyboard and mouse drivers on the connection's
 * thread (wlinput.c, from the seat, whose keyboard and pointer may come and
 * go at any time).
 */
/* A key went down (`pressed' 1), up (0), or was down already as the window got the keyboard (-1). */
extern void (*_wl_key_handler)(int pressed, unsigned int evdev_code, unsigned int utf32);
extern void (*_wl_modifiers_handler)(int shifts);
extern void (*_wl_keyboard_left)(void);
/* The key repeat the compositor asks for, as it says it, and the last it said. */
extern void (*_wl_repeat_handler)(int delay_ms, int rate);
extern void _wl_repeat(int *delay_ms, int *rate);
extern void (*_wl_pointer_handler)(int x, int y, int buttons, int wheel, int hwheel);
/* Whether the window has the pointer; the cursor is hidden over it while the mouse driver runs. */
extern void _wl_hide_cursor(int hide);


#ifdef __cplusplus
}
#endif

#endif /* AINTWL_H */
