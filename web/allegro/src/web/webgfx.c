/*
 *      Allegro 4 in a web browser: the graphics driver.
 *
 *      The screen is a plain bitmap in the program's memory, at the colour
 *      depth the program asked for (8, 15, 16, 24 or 32 bits) and as large
 *      as the virtual screen it asked for, which the page's thread shares:
 *      the canvas shows the view of it from the scroll offset
 *      (scroll_screen(), which waits for the display frame that shows it,
 *      and request_scroll() and poll_scroll() for triple buffering; the
 *      library's page flipping, with video bitmaps made of the virtual
 *      screen, scrolls too). Every line the program draws on is marked once
 *      the drawing is done (the screen's bank switch and its unwrite hook,
 *      as the X11 driver marks the lines it must send), and once per display
 *      frame the page copies the marked lines onto its canvas, at one canvas
 *      pixel per screen pixel, converting them as it goes: what is drawn
 *      shows within a frame.
 *
 *      At 32 bits a pixel value v reads as the colour 0xRRGGBB, as on a 24
 *      or 32-bit X11 window; at 15, 16 and 24 bits red is in the high bits
 *      (the library's shifts are set so, as the X11 driver sets them for a
 *      window it converts), and at 8 bits v is an index in the palette,
 *      which the page is given as the program sets it.
 *
 *      The driver keeps a record of its drawing, on the drawing thread: for
 *      each line first drawn on once the program's first timer was
 *      installed (what a program draws at its pace; not the clearing of the
 *      screen as it is set up), when, in ms since then, and how many ticks
 *      that timer had given by then (webtimer.c), which the page reads with
 *      the lines it copies: a timeline of the program's own, which no
 *      reading of the canvas could give.
 *
 *      The page may hold the program up, as a busy machine would: the
 *      thread that next draws on the screen (or, if the page names one, on
 *      a line at or below a line it names) stops there for as long as the
 *      page asked, while the library's timer thread goes on ticking, and
 *      the ticks it gives meanwhile are counted (see aintweb.h).
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <limits.h>
#include <string.h>
#include <emscripten.h>
#include <emscripten/threading.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void web_gfx_exit(BITMAP *bmp);
static void web_gfx_vsync(void);
static void web_gfx_set_palette(AL_CONST struct RGB *p, int from, int to, int retracesync);
static int web_gfx_scroll(int x, int y);
static int web_gfx_request_scroll(int x, int y);
static int web_gfx_poll_scroll(void);
static void web_gfx_enable_triple_buffer(void);


GFX_DRIVER gfx_web_canvas =
{
   GFX_WEB_CANVAS,
   empty_string,
   empty_string,
   "Canvas",
   web_gfx_init,
   web_gfx_exit,
   web_gfx_scroll,
   web_gfx_vsync,
   web_gfx_set_palette,
   web_gfx_request_scroll,
   web_gfx_poll_scroll,
   web_gfx_enable_triple_buffer,
   NULL, /* create_video_bitmap */
   NULL, /* destroy_video_bitmap */
   NULL, /* show_video_bitmap */
   NULL, /* request_video_bitmap */
   NULL, /* create_system_bitmap */
   NULL, /* destroy_system_bitmap */
   NULL, /* set_mouse_sprite */
   NULL, /* show_mouse */
   NULL, /* hide_mouse */
   NULL, /* move_mouse */
   NULL, /* drawing_mode */
   NULL, /* save_video_state */
   NULL, /* restore_video_state */
   NULL, /* set_blender_mode */
   NULL, /* fetch_mode_list */
   0, 0, /* physical size, set by init */
   TRUE, /* linear */
   0, 0, /* bank size and granularity */
   0,    /* video memory */
   0,    /* physical base address */
   TRUE  /* windowed */
};


static unsigned char *screen_pixels = NULL;
static int screen_height = 0;
static unsigned int screen_palette[PAL_SIZE];   /* 0xRRGGBB for each index of an 8-bit screen */
static volatile unsigned char *dirty_lines = NULL;
static double *line_drawn = NULL;   /* ms since the first timer, -1 until drawn on after it */
static int *line_ticks = NULL;      /* the ticks it had given by then */
static volatile int frames_shown = 0;
static int canvas_shown = FALSE;   /* the page copies the screen onto its canvas */

/* The line that the calling thread draws on, to be marked when it is done. */
static _Thread_local int selected_line = -1;

/* The view that the canvas shows, shared with the page (aintweb.h has what each word is). */
static volatile int view[WEB_VIEW_WORDS] = { 0, 0, 0, 0 };

/* The hold-up block that the page shares (aintweb.h has what each word is). */
static volatile int hold_request[WEB_HOLD_WORDS] = { 0, -1, -1, -1, 0, 0, 0, 0 };

/* What the held thread waits on: nothing wakes it, so it waits its time out. */
static volatile int hold_sleeper = 0;



/* hold_up:
 *  Holds the calling thread up for as long as the page asked, there in the
 *  middle of drawing `line', while the page counts the ticks that come. It
 *  waits on a futex that nothing wakes, for the time asked: a wait of the
 *  browser's own, which no coarse clock lengthens or shortens (Emscripten's
 *  sleep loops on the clock, which some browsers step in 16 ms or more).
 *  What it got is recorded before it draws on, so that the page reads it
 *  with the first lines drawn after it, never after them.
 */
static void hold_up(int line)
{
   int ms = __atomic_exchange_n(&hold_request[WEB_HOLD_ASKED_MS], 0, __ATOMIC_SEQ_CST);
   double started = _web_timer_started();
   int ticks_before;

   if (ms <= 0)
      return;

   ticks_before = _web_timer_ticks();
   __atomic_store_n(&hold_request[WEB_HOLD_LINE], line, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_TICKS_BEFORE], ticks_before, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_FROM_US],
                    started > 0 ? (int)((emscripten_get_now() - started) * 1000.0) : 0, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_HOLDING], 1, __ATOMIC_SEQ_CST);
   emscripten_futex_wait((void *)&hold_sleeper, 0, ms);
   __atomic_store_n(&hold_request[WEB_HOLD_TICKS], _web_timer_ticks() - ticks_before, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_HOLDING], 0, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_MS], ms, __ATOMIC_SEQ_CST);
}



/* mark_line:
 *  Tells the page that `line' has changed: the pixels are written by now.
 *  The first time since the first timer was installed, the record says
 *  when and after how many of its ticks, before the mark that the page
 *  reads it by.
 */
static void mark_line(int line)
{
   double started;

   if (line_drawn[line] < 0) {
      started = _web_timer_started();
      if (started > 0) {
         line_ticks[line] = _web_timer_ticks();
         line_drawn[line] = emscripten_get_now() - started;
      }
   }
   __atomic_store_n(&dirty_lines[line], 1, __ATOMIC_SEQ_CST);
}



/* web_write_line:
 *  Bank switch of the screen: the line drawn on before is done, so it is
 *  marked, and `line' is selected; a hold-up that the page asked for
 *  happens here.
 */
static uintptr_t web_write_line(BITMAP *bmp, int line)
{
   int new_line = line + bmp->y_ofs;

   if ((selected_line >= 0) && (selected_line != new_line))
      mark_line(selected_line);
   selected_line = new_line;

   if ((__atomic_load_n(&hold_request[WEB_HOLD_ASKED_MS], __ATOMIC_SEQ_CST)) &&
       (new_line >= __atomic_load_n(&hold_request[WEB_HOLD_ASKED_LINE], __ATOMIC_SEQ_CST)))
      hold_up(new_line);

   return (uintptr_t)bmp->line[line];
}



/* web_unwrite_line:
 *  The drawing operation is done: its last line is marked.
 */
static void web_unwrite_line(BITMAP *bmp)
{
   if (selected_line >= 0)
      mark_line(selected_line);
   selected_line = -1;
}



/* set_shifts:
 *  The screen's pixel format at `color_depth' as the page reads it: red in
 *  the high bits, as the X11 driver sets it for a window it converts (at the
 *  library's defaults red is in the low bits at 15, 16 and 24 bits).
 */
static void set_shifts(int color_depth)
{
   switch (color_depth) {
      case 15:
         _rgb_r_shift_15 = 10;
         _rgb_g_shift_15 = 5;
         _rgb_b_shift_15 = 0;
         break;
      case 16:
         _rgb_r_shift_16 = 11;
         _rgb_g_shift_16 = 5;
         _rgb_b_shift_16 = 0;
         break;
      case 24:
         _rgb_r_shift_24 = 16;
         _rgb_g_shift_24 = 8;
         _rgb_b_shift_24 = 0;
         break;
   }
   _rgb_r_shift_32 = 16;
   _rgb_g_shift_32 = 8;
   _rgb_b_shift_32 = 0;
   _rgb_a_shift_32 = 24;
}



/* web_gfx_init:
 *  Makes a screen of `w' x `h' at `color_depth', of the virtual size `v_w'
 *  x `v_h' (the screen's size where they are 0), and shows it on the page's
 *  canvas.
 */
static BITMAP *web_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   char tmp1[64], tmp2[64], buf[256];
   AL_CONST char *configured, *selector;
   BITMAP *bmp;
   int shown, y, bytes;

   if ((color_depth != 8) && (color_depth != 15) && (color_depth != 16) && (color_depth != 24) &&
       (color_depth != 32)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   bytes = BYTES_PER_PIXEL(color_depth);

   v_w = MAX(v_w, w);
   v_h = MAX(v_h, h);
   if ((w <= 0) || (h <= 0) || (v_w > INT_MAX / v_h / bytes)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported virtual resolution"));
      return NULL;
   }

   screen_pixels = _AL_MALLOC_ATOMIC(v_w * v_h * bytes);
   dirty_lines = _AL_MALLOC_ATOMIC(v_h);
   line_drawn = _AL_MALLOC_ATOMIC(v_h * sizeof(double));
   line_ticks = _AL_MALLOC_ATOMIC(v_h * sizeof(int));
   if ((!screen_pixels) || (!dirty_lines) || (!line_drawn) || (!line_ticks)) {
      web_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(screen_pixels, 0, v_w * v_h * bytes);
   memset(screen_palette, 0, sizeof(screen_palette));
   screen_height = v_h;
   memset((void *)dirty_lines, 0, v_h);
   for (y = 0; y < v_h; y++) {
      line_drawn[y] = -1;
      line_ticks[y] = -1;
   }

   /* Everything that can fail here is done before the page is given the screen: a depth whose
    * drawing code the program did not link (its own list of depths left it out) has no vtable.
    */
   bmp = _make_bitmap(v_w, v_h, (uintptr_t)screen_pixels, &gfx_web_canvas, color_depth, v_w * bytes);
   if (!bmp) {
      web_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text(_get_vtable(color_depth)
                                                                     ? "Not enough memory"
                                                                     : "Unsupported color depth"));
      return NULL;
   }

   /* The canvas to draw on: [graphics] canvas = a CSS selector, by default the page's own. */
   configured = get_config_string(uconvert_ascii("graphics", tmp1), uconvert_ascii("canvas", tmp2), NULL);
   selector = uconvert(configured ? configured : empty_string, U_CURRENT, buf, U_UTF8, sizeof(buf));

   for (y = 0; y < WEB_VIEW_WORDS; y++)
      view[y] = 0;
   shown = _web_canvas_show(selector, screen_pixels, dirty_lines, line_drawn, line_ticks, _web_timer_ticks_address(),
                            &frames_shown, hold_request, view, w, h, v_w, v_h, color_depth, screen_palette);
   if (shown != 0) {
      destroy_bitmap(bmp);
      web_gfx_exit(NULL);
      if (shown == -1)
         uszprintf(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("No canvas %s on the page"),
                   configured ? configured : uconvert_ascii("#canvas", tmp1));
      else
         ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The canvas cannot be drawn on"));
      return NULL;
   }
   canvas_shown = TRUE;

   bmp->write_bank = web_write_line;
   bmp->vtable->unwrite_bank = web_unwrite_line;

   gfx_web_canvas.w = w;
   gfx_web_canvas.h = h;
   gfx_web_canvas.vid_mem = v_w * v_h * bytes;

   set_shifts(color_depth);

   return bmp;
}



/* web_gfx_exit:
 *  Shows what is still to be shown, stops the page's copying, whoever
 *  calls, and lets go of the screen.
 */
static void web_gfx_exit(BITMAP *bmp)
{
   if (canvas_shown) {
      _web_canvas_hide();
      canvas_shown = FALSE;
   }

   _AL_FREE(screen_pixels);
   _AL_FREE((void *)dirty_lines);
   _AL_FREE(line_drawn);
   _AL_FREE(line_ticks);
   screen_pixels = NULL;
   screen_height = 0;
   dirty_lines = NULL;
   line_drawn = NULL;
   line_ticks = NULL;
   selected_line = -1;
   __atomic_store_n(&hold_request[WEB_HOLD_ASKED_MS], 0, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_ASKED_LINE], -1, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_LINE], -1, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_MS], -1, __ATOMIC_SEQ_CST);
   __atomic_store_n(&hold_request[WEB_HOLD_HOLDING], 0, __ATOMIC_SEQ_CST);
}



/* web_gfx_set_palette:
 *  The palette of an 8-bit screen, as the page reads it: every line is
 *  shown anew with it.
 */
static void web_gfx_set_palette(AL_CONST struct RGB *p, int from, int to, int retracesync)
{
   int i, y;

   if (!screen_pixels)
      return;
   for (i = MAX(from, 0); (i <= to) && (i < PAL_SIZE); i++) {
      __atomic_store_n(&screen_palette[i], (_rgb_scale_6[p[i].r] << 16) | (_rgb_scale_6[p[i].g] << 8) |
                                              _rgb_scale_6[p[i].b], __ATOMIC_SEQ_CST);
   }
   for (y = 0; y < screen_height; y++)
      __atomic_store_n(&dirty_lines[y], 1, __ATOMIC_SEQ_CST);
}



/* web_gfx_vsync:
 *  Waits until the page has shown the next display frame (at most a tenth
 *  of a second, as a hidden page shows none).
 */
static void web_gfx_vsync(void)
{
   int seen = __atomic_load_n(&frames_shown, __ATOMIC_SEQ_CST);

   emscripten_futex_wait((void *)&frames_shown, seen, 100);
}



/* web_gfx_request_scroll:
 *  Asks the page to show the view from (x, y) from its next display frame
 *  on, and returns at once (the library has checked that the view lies on
 *  the virtual screen).
 */
static int web_gfx_request_scroll(int x, int y)
{
   __atomic_store_n(&view[WEB_VIEW_X], x, __ATOMIC_SEQ_CST);
   __atomic_store_n(&view[WEB_VIEW_Y], y, __ATOMIC_SEQ_CST);
   __atomic_add_fetch(&view[WEB_VIEW_ASKED], 1, __ATOMIC_SEQ_CST);
   return 0;
}



/* web_gfx_poll_scroll:
 *  Non-zero while the view asked for last has not been shown yet.
 */
static int web_gfx_poll_scroll(void)
{
   return __atomic_load_n(&view[WEB_VIEW_SHOWN], __ATOMIC_SEQ_CST) !=
          __atomic_load_n(&view[WEB_VIEW_ASKED], __ATOMIC_SEQ_CST);
}



/* web_gfx_scroll:
 *  Shows the view from (x, y), waiting for the display frame that shows it
 *  (for a tenth of a second at most, as a hidden page shows none).
 */
static int web_gfx_scroll(int x, int y)
{
   double until = emscripten_get_now() + 100.0;
   int seen;

   web_gfx_request_scroll(x, y);
   while (web_gfx_poll_scroll()) {
      seen = __atomic_load_n(&frames_shown, __ATOMIC_SEQ_CST);
      if ((!web_gfx_poll_scroll()) || (emscripten_get_now() >= until))
         break;
      emscripten_futex_wait((void *)&frames_shown, seen, until - emscripten_get_now());
   }
   return 0;
}



/* web_gfx_enable_triple_buffer:
 *  Triple buffering needs nothing more than request_scroll() and
 *  poll_scroll().
 */
static void web_gfx_enable_triple_buffer(void)
{
   gfx_capabilities |= GFX_CAN_TRIPLE_BUFFER;
}
