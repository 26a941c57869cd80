/*
 *      Allegro 4 in a web browser: what the files of the port share.
 *
 *      Included from aintunix.h when ALLEGRO_WEB is defined.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#ifndef AINTWEB_H
#define AINTWEB_H

#ifdef __cplusplus
extern "C" {
#endif


/* Driver lists of the port (webdrv.c). */
AL_ARRAY(_DRIVER_INFO, _web_gfx_driver_list);
AL_ARRAY(_DRIVER_INFO, _web_keyboard_driver_list);
AL_ARRAY(_DRIVER_INFO, _web_mouse_driver_list);
AL_ARRAY(_DRIVER_INFO, _web_timer_driver_list);

/* The library's timer thread waits `us' microseconds, or less when the
 * timers have changed since it read _web_timer_changes() as `seen' (before
 * it worked out the wait): one is installed, or the thread is to end, as
 * _web_timer_changed() says (webtimer.c).
 */
extern int _web_timer_changes(void);
extern void _web_timer_wait(int seen, long us);
extern void _web_timer_changed(void);

/* A timer was installed: the first one's time is kept (_web_timer_started(),
 * 0 before, on the clock of emscripten_get_now), and the timer thread woken.
 */
extern void _web_timer_installed(void);
extern double _web_timer_started(void);

/* The page's side of the port, in webgfx.js, webkey.js, webmouse.js and
 * websys.js; each runs on the page's own thread, the caller waiting for it.
 * None of them throws: what fails there is answered as a failure.
 */

/* Shows the screen, `w' x `h' 32-bit pixels at `pixels', on the canvas that
 * `selector' names (the page's own canvas when it is empty): once every
 * display frame it copies the lines whose byte in `dirty' is set, clearing
 * it, then adds 1 to `*frames' and wakes whoever waits on it as a futex.
 * `drawn' is the driver's record of its drawing, a double a line: when the
 * line was first drawn on after the first timer was installed, in ms since
 * then (-1 until it is), written before the line's byte in `dirty' is set.
 *
 * The page hears of it on its window: an `allegro-screen' event as the
 * screen is shown (`detail.pixels', the screen's memory as a Uint32Array of
 * values 0xRRGGBB, `detail.width' and `detail.height') and as it goes
 * (`detail.pixels' null: the memory is no longer the screen's), and with
 * the lines of each display frame that were drawn on for the first time, an
 * `allegro-drawn' event (`detail.lines', `detail.ms': each line and when).
 *
 * While it shows the screen, the page may ask for the program to be held up:
 * an `allegro-hold-up' event on its window, `detail.ms' saying for how long
 * (1 to 10000 ms; 0 takes back one not yet made) and `detail.line', if it
 * is given, the line to hold it at (the program is held when it first draws
 * on that line or one below it), sets hold[0] and hold[1] (-1 for any line)
 * to that, and the thread that draws there stops for as long (see
 * _web_holding_up). As it goes on, it sets hold[2] to the line it was held
 * at and then hold[3] to how long it waited, in microseconds as measured on
 * its thread, before it draws on; the display frame that finds hold[3] set
 * sets it back to -1 and tells the page with an `allegro-held-up' event
 * (`detail.line' and `detail.ms'), before the frame's `allegro-drawn'. 0 on
 * success, -1 if there is no such canvas, -2 if it cannot be drawn on.
 */
extern int _web_canvas_show(AL_CONST char *selector, AL_CONST void *pixels, volatile unsigned char *dirty,
                            AL_CONST double *drawn, volatile int *frames, volatile int *hold, int w, int h);

/* The program is held up while it draws `line': the page is told with an
 * `allegro-holding-up' event on its window (`detail.line'). Returns at once.
 */
extern void _web_holding_up(int line);

/* Copies what is still to be shown, and stops; the canvas keeps the picture. */
extern void _web_canvas_hide(void);

/* Opens a modal message box with `text' and an OK button on the page, and
 * returns at once; `*done' becomes 1, and is notified as a futex, when the
 * user has pressed OK. 0 if the box is open; 1 if the page could show the
 * text only in the browser's own alert, which is closed by now; -1 if it
 * could not show it at all.
 */
extern int _web_message_open(AL_CONST char *text, volatile int *done);

/* The modifiers held with a key, as _web_keyboard_listen hands them over.
 * WEB_KEY_ALTGR is AltGraph (which Windows sends as Ctrl and Alt together);
 * WEB_KEY_ALTERED says that the character is not the one the key types with
 * no modifier (as Option gives another on a Mac).
 */
#define WEB_KEY_CTRL    1
#define WEB_KEY_ALT     2
#define WEB_KEY_META    4
#define WEB_KEY_ALTGR   8
#define WEB_KEY_ALTERED 16

/* Listens for the keys of the program: those pressed on the page, unless
 * into one of its controls or dialogs, and those of the page's own (the
 * elements marked `data-allegro-key="CODE"'). `on_key' gets each going down
 * (`down' 1) or up (0) with its DOM code, the character it types (the
 * Unicode code point of its DOM key, 0 for a key that types none, such as
 * Enter or Escape) and the modifiers held, on the page's thread, and answers
 * TRUE if the browser should not act on it as well; `on_blur' runs when the
 * page loses the focus. NULL for both
 * stops listening. The page is told each time, with an `allegro-keyboard'
 * event on its window whose `detail.listening' says whether its keys now
 * reach the program. 0 on success, -1 if the page could not listen.
 */
extern int _web_keyboard_listen(int (*on_key)(int down, AL_CONST char *code, int character, int modifiers),
                                void (*on_blur)(void));

/* Listens for the mouse, on the page's thread. `on_pointer' gets each move
 * and press of the pointer anywhere on the page (`pressed' 1 for a button
 * going down or up, 0 for a move): the screen pixel under it (the nearest
 * on the canvas's edge when it is off the canvas), whether it is on the
 * canvas, and the DOM's buttons held (1 left, 2 right, 4 middle); it answers
 * TRUE if the page should not act on a press as well. `on_wheel' gets -1
 * for a notch of the wheel towards the user over the canvas, 1 for one
 * away, and the page does not scroll for it. The context menu does not open
 * over the canvas while it listens. NULL for both stops listening. 0 on
 * success, -1 if it could not listen.
 */
extern int _web_mouse_listen(int (*on_pointer)(int x, int y, int inside, int buttons, int pressed),
                             void (*on_wheel)(int notches));

/* Sets the page's title. */
extern void _web_set_title(AL_CONST char *title);

/* The size of the screen that the browser runs on, in CSS pixels. */
extern void _web_screen_size(int *width, int *height);


#ifdef __cplusplus
}
#endif

#endif /* AINTWEB_H */
