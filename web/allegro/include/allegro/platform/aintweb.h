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

/* A timer was installed, `proc' with `param' (NULL for one without), under
 * the timer's lock: the first one is the program's, whose time is kept
 * (_web_timer_started(), 0 before, on the clock of emscripten_get_now) and
 * whose ticks are counted: the timer thread tells of each call of a timer's
 * procedure just before it makes it (_web_timer_ticking()), and those of
 * the first are the ticks it has given (_web_timer_ticks(), at the address
 * _web_timer_ticks_address() gives, for the page).
 */
extern void _web_timer_installed(void *proc, void *param);
extern double _web_timer_started(void);
extern void _web_timer_ticking(void *proc, void *param);
extern int _web_timer_ticks(void);
extern volatile int *_web_timer_ticks_address(void);

/* The page's side of the port, in webgfx.js, webkey.js, webmouse.js and
 * websys.js; each runs on the page's own thread, the caller waiting for it.
 * None of them throws: what fails there is answered as a failure.
 */

/* The hold-up block that the page and the drawing thread share, a word
 * each. The page asks (ASKED_MS, ASKED_LINE); the thread that draws there
 * stops (see _web_canvas_show) and says, as it stops, at which LINE, after
 * how many ticks of the first timer (TICKS_BEFORE) and when (FROM_US, in
 * microseconds since the first timer was installed), then HOLDING 1; as it
 * goes on, the TICKS that the timer gave while it was held, HOLDING 0, and
 * last how many ms it slept (MS, -1 until a hold-up has ended and the page
 * has not yet read it).
 */
#define WEB_HOLD_ASKED_MS     0   /* 1 to 10000; 0 for none, or to take one back */
#define WEB_HOLD_ASKED_LINE   1   /* the line to hold at, or -1 for the next drawn on */
#define WEB_HOLD_LINE         2
#define WEB_HOLD_MS           3
#define WEB_HOLD_TICKS        4
#define WEB_HOLD_TICKS_BEFORE 5
#define WEB_HOLD_FROM_US      6
#define WEB_HOLD_HOLDING      7
#define WEB_HOLD_WORDS        8

/* The view block that the page and the program share, a word each: the
 * corner of the virtual screen that the canvas is to show (X, Y, set
 * before ASKED), the count of views asked for (ASKED), and the count of
 * those the page has shown (SHOWN, set once a display frame has shown
 * the view of that count).
 */
#define WEB_VIEW_X            0
#define WEB_VIEW_Y            1
#define WEB_VIEW_ASKED        2
#define WEB_VIEW_SHOWN        3
#define WEB_VIEW_WORDS        4

/* Shows the screen, a virtual screen of `v_w' x `v_h' pixels of `depth'
 * bits at `pixels' (red in the high bits at 15, 16 and 24 bits; at 8 bits
 * indices in `palette', 256 values 0xRRGGBB), on the canvas that `selector'
 * names (the page's own canvas when it is empty), of `w' x `h' pixels: the
 * view of the screen from the corner that the view block `view' gives.
 * Once every display frame it copies onto the canvas the lines in view
 * whose byte in `dirty' (one per line of the virtual screen) is set,
 * clearing it, and every line in view when the view has moved, converted
 * to the canvas's colours, then adds 1 to `*frames' and wakes whoever waits
 * on it as a futex.
 * `drawn' and `ticks' are the driver's record of its drawing, a double and
 * an int a line: when the line was first drawn on after the first timer was
 * installed, in ms since then (-1 until it is), and how many ticks that
 * timer had given by then (at `given', as they are counted), both written
 * before the line's byte in `dirty' is set.
 *
 * The page hears of it on its window: an `allegro-screen' event as the
 * screen is shown (`detail.pixels', the screen's memory as a Uint32Array of
 * values 0xRRGGBB at 32 bits, null at the others; `detail.width',
 * `detail.height' and `detail.depth', and the virtual screen's size,
 * `detail.v_w' and `detail.v_h') and as it goes
 * (`detail.pixels' null: the memory is no longer the screen's, and
 * `detail.last', a copy of what it showed last); with the lines of each
 * display frame that were drawn on for the first time, an `allegro-drawn'
 * event (`detail.lines', `detail.ms', `detail.ticks': each line, when, and
 * after how many ticks); and, once after each change, when a display frame
 * finds nothing newly drawn and the timer has given a tick since the last
 * change was shown, an `allegro-still' event (`detail.ticks'): the program
 * has had a tick's time and drawn nothing more.
 *
 * While it shows the screen, the page may ask for the program to be held up:
 * an `allegro-hold-up' event on its window, `detail.ms' saying for how long
 * (1 to 10000 ms; 0 takes back one not yet made) and `detail.line', if it
 * is given, the line to hold it at (the program is held when it first draws
 * on that line or one below it), sets the hold-up block `hold' (see
 * WEB_HOLD_ASKED_MS) to that, and the thread that draws there stops for as
 * long, while the timer goes on. Each display frame while it is held tells
 * the page with an `allegro-holding-up' event (`detail.line', `detail.from_ms'
 * on the record's clock, and `detail.ticks', those given since it stopped);
 * the display frame that finds the hold-up ended (WEB_HOLD_MS set) sets
 * WEB_HOLD_MS back to -1 and tells the page with an `allegro-held-up' event
 * (`detail.line', `detail.ms' slept, `detail.ticks' given meanwhile,
 * `detail.ticks_before' and `detail.from_ms'), before the frame's
 * `allegro-drawn'. 0 on success, -1 if there is no such canvas, -2 if it
 * cannot be drawn on.
 */
extern int _web_canvas_show(AL_CONST char *selector, AL_CONST void *pixels, volatile unsigned char *dirty,
                            AL_CONST double *drawn, AL_CONST int *ticks, volatile int *given,
                            volatile int *frames, volatile int *hold, volatile int *view, int w, int h, int v_w,
                            int v_h, int depth, AL_CONST unsigned int *palette);

/* The page is to show screens of 8, 15, 16 and 24 bits, converted: called
 * by the drawing code of those depths as it is linked (web/patches/06), on
 * the page's thread before the program's main runs. Without it, the page
 * shows a screen of 32 bits alone.
 */
extern void _web_canvas_converts(void);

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
 * no modifier (as Option gives another on a Mac); the locks are those that
 * are on, each after the key. WEB_KEY_PAGE marks a key of the page's own (a
 * button), which tells no modifiers: the shifts stay as they were.
 */
#define WEB_KEY_CTRL      1
#define WEB_KEY_ALT       2
#define WEB_KEY_META      4
#define WEB_KEY_ALTGR     8
#define WEB_KEY_ALTERED   16
#define WEB_KEY_SHIFT     32
#define WEB_KEY_CAPSLOCK  64
#define WEB_KEY_NUMLOCK   128
#define WEB_KEY_SCROLLOCK 256
#define WEB_KEY_PAGE      512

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
