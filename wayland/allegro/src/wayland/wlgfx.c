/*
 *      Allegro 4 on Wayland: the graphics drivers, a window and a full
 *      screen.
 *
 *      The program draws on a screen in the driver's own memory, at the
 *      colour depth it asked for, as large as the virtual screen it asked
 *      for (of which the window shows the view at the scroll offset, as the
 *      X11 driver's window does: scroll_screen(), and request_scroll() and
 *      poll_scroll() for triple buffering, so that the library's page
 *      flipping works too). Every line it draws on is marked once the
 *      drawing is done (the screen's bank switch and its unwrite hook, as
 *      the X11 driver marks the lines it must send), counting the line's
 *      changes. The connection's thread shows them: at each frame callback
 *      of the window's surface (the compositor's pace), it copies the lines
 *      of the view that changed since a buffer last held them into whichever
 *      of two shared-memory buffers the compositor has let go of, converted
 *      to the XRGB8888 that every compositor takes, attaches it with those
 *      lines as its damage and commits. Nothing changed, it waits until the
 *      program draws again. A buffer is never the screen itself: the
 *      compositor would never let it go while the program draws on it.
 *
 *      The buffers are the window's size: the picture's, unless the
 *      compositor gives the window a size of its own (maximized, full
 *      screen or tiled, as a kiosk such as cage maximizes every window, and
 *      as the full-screen driver asks for): then a buffer of that size, the
 *      exact picture in its middle, on black. They are as many pixels again
 *      as the window's scale says (wlwindow.c), so that the compositor shows
 *      them pixel for pixel rather than smoothed: at a whole scale N (a
 *      HiDPI screen's 2), each pixel of the picture is a block of N x N; at
 *      a fractional one, each is the nearest of the picture's, its blocks
 *      as even as the screen's pixels allow.
 *
 *      At 32 bits a value v reads as the colour 0xRRGGBB, as in a 24 or
 *      32-bit X11 window; other depths are converted by the library's own
 *      colour conversion, the palette of 8 bits with them.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


/* memfd_create. */
#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <sys/mman.h>
#include <wayland-client.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static BITMAP *wl_gfx_init_windowed(int w, int h, int v_w, int v_h, int color_depth);
static BITMAP *wl_gfx_init_fullscreen(int w, int h, int v_w, int v_h, int color_depth);
static void wl_gfx_exit(BITMAP *bmp);
static int wl_gfx_scroll(int x, int y);
static void wl_gfx_vsync(void);
static void wl_gfx_set_palette(AL_CONST struct RGB *p, int from, int to, int retracesync);
static int wl_gfx_request_scroll(int x, int y);
static int wl_gfx_poll_scroll(void);
static void wl_gfx_enable_triple_buffer(void);


#define WHOLE_SCALE  120   /* a scale of 1, in the 120ths that the window's scale comes in */


#define WAYLAND_GFX_DRIVER(id, name, init, windowed) \
{                                                      \
   id,                                                 \
   empty_string,                                       \
   empty_string,                                       \
   name,                                               \
   init,                                               \
   wl_gfx_exit,                                        \
   wl_gfx_scroll,                                      \
   wl_gfx_vsync,                                       \
   wl_gfx_set_palette,                                 \
   wl_gfx_request_scroll,                              \
   wl_gfx_poll_scroll,                                 \
   wl_gfx_enable_triple_buffer,                        \
   NULL, /* create_video_bitmap */                     \
   NULL, /* destroy_video_bitmap */                    \
   NULL, /* show_video_bitmap */                       \
   NULL, /* request_video_bitmap */                    \
   NULL, /* create_system_bitmap */                    \
   NULL, /* destroy_system_bitmap */                   \
   NULL, /* set_mouse_sprite */                        \
   NULL, /* show_mouse */                              \
   NULL, /* hide_mouse */                              \
   NULL, /* move_mouse */                              \
   NULL, /* drawing_mode */                            \
   NULL, /* save_video_state */                        \
   NULL, /* restore_video_state */                     \
   NULL, /* set_blender_mode */                        \
   NULL, /* fetch_mode_list */                         \
   0, 0, /* physical size, set by init */              \
   TRUE, /* linear */                                  \
   0, 0, /* bank size and granularity */               \
   0,    /* video memory */                            \
   0,    /* physical base address */                   \
   windowed                                            \
}

GFX_DRIVER gfx_wayland = WAYLAND_GFX_DRIVER(GFX_WAYLAND, "Wayland window", wl_gfx_init_windowed, TRUE);
GFX_DRIVER gfx_wayland_fullscreen =
   WAYLAND_GFX_DRIVER(GFX_WAYLAND_FULLSCREEN, "Wayland full screen", wl_gfx_init_fullscreen, FALSE);


/* A buffer the compositor shows: its pixels in the shared pool, the count
 * of changes of each line of the view when the buffer last took it, the
 * view it took them of, and whether the compositor still holds it.
 */
typedef struct WL_BUFFER {
   struct wl_buffer *buffer;
   uint32_t *pixels;
   unsigned int *taken;
   unsigned int view;
   int busy;
} WL_BUFFER;

static WL_BUFFER buffers[2];
static struct wl_shm_pool *pool = NULL;
static void *pool_data = MAP_FAILED;
static size_t pool_size = 0;
static int pool_fd = -1;
static int window_w, window_h;    /* the window's size */
static int buffer_scale = WHOLE_SCALE;   /* the buffers' scale, in 120ths */
static int buffer_by_viewport = FALSE;
static int buffer_w, buffer_h;    /* the buffers' size: the window's at their scale */
static int picture_w, picture_h;  /* the picture's in them */
static int origin_x, origin_y;    /* where the picture is in them */
static volatile int window_origin_x = 0, window_origin_y = 0;   /* and in the window */
static int *column_source = NULL; /* the pixel of a line of the view that each column of the picture shows */
static uint32_t *scaled_line = NULL;   /* a line of the view, as XRGB8888, to be scaled */
static int attach_scale = FALSE;  /* the buffers' scale goes with the next commit */

static unsigned char *screen_pixels = NULL;
static unsigned int *line_changes = NULL;   /* a count for each line of the virtual screen */
static int screen_w, screen_h;    /* the view, the mode's size */
static int virtual_w, virtual_h;  /* the screen's */
static int screen_pitch, screen_bytes;
static COLORCONV_BLITTER_FUNC *convert = NULL;   /* NULL at 32 bits, which are copied */
static int next_buffer = 0;

/* The view: its offset in the screen, and a count of its moves and of the
 * window's resizes, after which every line is shown anew. A scroll asked
 * for with request_scroll() is `pending' until a frame has shown it.
 */
static int view_x = 0, view_y = 0;
static unsigned int view_count = 0;
static int pending_x, pending_y;
static volatile int scroll_asked = FALSE;
static volatile int scroll_pending = FALSE;
static unsigned int scroll_frame = 0;   /* the frame that shows the scroll asked for */

/* The connection's thread found nothing to show, and waits for the program to draw. */
static volatile int waiting_for_drawing = FALSE;

/* The line that the calling thread draws on, to be marked when it is done. */
static _Thread_local int selected_line = -1;

/* Frames shown, for vsync and poll_scroll. */
static pthread_mutex_t frames_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t frames_cond = PTHREAD_COND_INITIALIZER;
static unsigned int frames_shown = 0;
static unsigned int frames_committed = 0;



/* mark_line:
 *  `line' has changed: its pixels are written by now. The connection's
 *  thread is woken if it waits for the program to draw.
 */
static void mark_line(int line)
{
   __atomic_add_fetch(&line_changes[line], 1, __ATOMIC_SEQ_CST);
   if ((__atomic_load_n(&waiting_for_drawing, __ATOMIC_SEQ_CST)) &&
       (__atomic_exchange_n(&waiting_for_drawing, FALSE, __ATOMIC_SEQ_CST)))
      _wl_wake();
}



/* wl_write_line:
 *  Bank switch of the screen: the line drawn on before is done, so it is
 *  marked, and `line' is selected.
 */
static uintptr_t wl_write_line(BITMAP *bmp, int line)
{
   int new_line = line + bmp->y_ofs;

   if ((selected_line >= 0) && (selected_line != new_line))
      mark_line(selected_line);
   selected_line = new_line;

   return (uintptr_t)bmp->line[line];
}



/* wl_unwrite_line:
 *  The drawing operation is done: its last line is marked.
 */
static void wl_unwrite_line(BITMAP *bmp)
{
   if (selected_line >= 0)
      mark_line(selected_line);
   selected_line = -1;
}



/* to_buffer:
 *  The length `length' of the view, at the buffers' scale: the pixels of
 *  the buffers that it covers.
 */
static int to_buffer(int length)
{
   return (int)(((long)length * buffer_scale + WHOLE_SCALE / 2) / WHOLE_SCALE);
}



/* first_row:
 *  The first row of the picture in the buffers that shows line `y' of the
 *  view (for `y' = the view's height, the picture's height): each row
 *  shows the line it falls in, as each column does.
 */
static int first_row(int y)
{
   return (int)(((long)y * picture_h + screen_h - 1) / screen_h);
}



/* copy_line:
 *  Line `y' of the view into `buffer', where the picture is in it, as
 *  XRGB8888 with its fourth byte 0xFF: the compositor ignores it, but what
 *  reads the buffer as ARGB (weston's screenshooter saves the window so)
 *  sees the window opaque. At a scale above 1, the line is scaled into the
 *  rows that show it.
 */
static void copy_line(WL_BUFFER *buffer, int y)
{
   GRAPHICS_RECT from, to;
   int row = first_row(y), end = first_row(y + 1);
   uint32_t *out = buffer->pixels + (size_t)(origin_y + row) * buffer_w + origin_x;
   uint32_t *line_out = (buffer_scale == WHOLE_SCALE) ? out : scaled_line;
   unsigned char *line = screen_pixels + (size_t)(view_y + y) * screen_pitch;
   AL_CONST uint32_t *in;
   int x;

   if (!convert) {
      in = (AL_CONST uint32_t *)line + view_x;
      for (x = 0; x < screen_w; x++)
         line_out[x] = in[x] | 0xFF000000u;
   }
   else {
      from.width = to.width = screen_w;
      from.height = to.height = 1;
      from.pitch = screen_pitch;
      from.data = line + view_x * screen_bytes;
      to.pitch = screen_w * 4;
      to.data = line_out;
      convert(&from, &to);
      for (x = 0; x < screen_w; x++)
         line_out[x] |= 0xFF000000u;
   }

   if (buffer_scale == WHOLE_SCALE)
      return;
   for (x = 0; x < picture_w; x++)
      out[x] = scaled_line[column_source[x]];
   for (row++; row < end; row++)
      memcpy(buffer->pixels + (size_t)(origin_y + row) * buffer_w + origin_x, out, picture_w * 4);
}



/* buffer_release:
 *  The compositor lets a buffer go: it may be drawn into again.
 */
static void buffer_release(void *data, struct wl_buffer *wl_buffer)
{
   ((WL_BUFFER *)data)->busy = FALSE;
}

static AL_CONST struct wl_buffer_listener buffer_listener = { .release = buffer_release };



/* destroy_buffers:
 *  Lets go of the buffers and their pool.
 */
static void destroy_buffers(void)
{
   int i;

   _wl_lock();
   for (i = 0; i < 2; i++) {
      if (buffers[i].buffer)
         wl_buffer_destroy(buffers[i].buffer);
      _AL_FREE(buffers[i].taken);
      memset(&buffers[i], 0, sizeof(buffers[i]));
   }
   if (pool) {
      wl_shm_pool_destroy(pool);
      pool = NULL;
   }
   _wl_unlock();

   if (pool_data != MAP_FAILED) {
      munmap(pool_data, pool_size);
      pool_data = MAP_FAILED;
   }
   if (pool_fd >= 0) {
      close(pool_fd);
      pool_fd = -1;
   }
   _AL_FREE(column_source);
   _AL_FREE(scaled_line);
   column_source = NULL;
   scaled_line = NULL;
   next_buffer = 0;
}



/* make_buffers:
 *  Two black buffers of XRGB8888 for a window of `w' x `h' at `scale' (in
 *  120ths), in a pool of shared memory, the picture in their middle; -1
 *  with allegro_error saying what failed otherwise. The memory is allocated whole as the pool is made
 *  (posix_fallocate), so that a full tmpfs is said here rather than a
 *  SIGBUS when a page is first drawn on.
 */
static int make_buffers(int w, int h, int scale, int by_viewport)
{
   int i, x, y, error, stride;

   window_w = w;
   window_h = h;
   buffer_scale = scale;
   buffer_by_viewport = by_viewport;
   attach_scale = TRUE;
   window_origin_x = MAX((w - screen_w) / 2, 0);
   window_origin_y = MAX((h - screen_h) / 2, 0);
   buffer_w = w = to_buffer(w);
   buffer_h = h = to_buffer(h);
   picture_w = MIN(to_buffer(screen_w), w);
   picture_h = MIN(to_buffer(screen_h), h);
   origin_x = MIN(to_buffer(window_origin_x), w - picture_w);
   origin_y = MIN(to_buffer(window_origin_y), h - picture_h);
   stride = w * 4;
   pool_size = (size_t)stride * h * 2;

   if (scale != WHOLE_SCALE) {
      column_source = _AL_MALLOC_ATOMIC(picture_w * sizeof(int));
      scaled_line = _AL_MALLOC_ATOMIC(screen_w * sizeof(uint32_t));
      if ((!column_source) || (!scaled_line)) {
         ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
         return -1;
      }
      for (x = 0; x < picture_w; x++)
         column_source[x] = (int)((long)x * screen_w / picture_w);
   }

   pool_fd = memfd_create("allegro-wayland", MFD_CLOEXEC);
   if (pool_fd < 0) {
      uszprintf(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Cannot make shared memory for the window: %s"),
                strerror(errno));
      return -1;
   }
   do {
      error = posix_fallocate(pool_fd, 0, pool_size);
   } while (error == EINTR);
   if (error != 0) {
      uszprintf(allegro_error, ALLEGRO_ERROR_SIZE,
                get_config_text("Cannot allocate %ld KiB of shared memory for the window: %s"),
                (long)(pool_size / 1024), strerror(error));
      return -1;
   }
   pool_data = mmap(NULL, pool_size, PROT_READ | PROT_WRITE, MAP_SHARED, pool_fd, 0);
   if (pool_data == MAP_FAILED) {
      uszprintf(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Cannot map the window's shared memory: %s"),
                strerror(errno));
      return -1;
   }
   /* Black, opaque. */
   for (i = 0; i < w * h * 2; i++)
      ((uint32_t *)pool_data)[i] = 0xFF000000u;

   _wl_lock();
   pool = wl_shm_create_pool(_wl_global("wl_shm"), pool_fd, pool_size);
   for (i = 0; i < 2; i++) {
      buffers[i].buffer = wl_shm_pool_create_buffer(pool, i * stride * h, w, h, stride, WL_SHM_FORMAT_XRGB8888);
      wl_buffer_add_listener(buffers[i].buffer, &buffer_listener, &buffers[i]);
      buffers[i].pixels = (uint32_t *)((unsigned char *)pool_data + (size_t)i * stride * h);
      buffers[i].busy = FALSE;
      /* Of a view it never saw: every line is shown at first. */
      buffers[i].view = view_count - 1;
      buffers[i].taken = _AL_MALLOC_ATOMIC(screen_h * sizeof(unsigned int));
      if (buffers[i].taken) {
         for (y = 0; y < screen_h; y++)
            buffers[i].taken[y] = ~0u;
      }
   }
   _wl_unlock();

   if ((!buffers[0].taken) || (!buffers[1].taken)) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return -1;
   }
   return 0;
}



/* window_size:
 *  The size the window is to be: the compositor's, where it gives it one
 *  (maximized, full screen or tiled) as large as the picture at least, the
 *  picture's otherwise. Its buffers' size is at the window's scale.
 */
static void window_size(int *w, int *h)
{
   _wl_window_size(w, h);
   if ((*w < screen_w) || (*h < screen_h)) {
      *w = screen_w;
      *h = screen_h;
   }
}



/* show:
 *  On the connection's thread, after each round of events: unless a frame
 *  is awaited, the window is made the size the compositor gave it, and the
 *  lines of the view that changed since a free buffer last held them go
 *  into it (all of them after the view moved, or into a new buffer), and it
 *  is committed with them as its damage; with nothing changed, the thread
 *  waits for the program to draw.
 */
static void show(void)
{
   struct wl_surface *surface = _wl_window_surface();
   WL_BUFFER *buffer;
   unsigned int changes;
   int y, first = -1, damaged = FALSE, whole, w, h, scale, by_viewport;

   if ((!surface) || (_wl_frame_pending()))
      return;

   window_size(&w, &h);
   scale = _wl_window_scale(&by_viewport);
   if ((w != window_w) || (h != window_h) || (scale != buffer_scale) || (by_viewport != buffer_by_viewport)) {
      destroy_buffers();
      if (make_buffers(w, h, scale, by_viewport) != 0) {
         /* The memory cannot be had: the window goes on at the picture's size, unscaled. */
         destroy_buffers();
         if (make_buffers(screen_w, screen_h, WHOLE_SCALE, by_viewport) != 0)
            return;
      }
   }

   buffer = &buffers[next_buffer];
   if (buffer->busy) {
      buffer = &buffers[1 - next_buffer];
      if (buffer->busy)
         return;   /* a buffer let go of runs this again */
   }

   /* A scroll asked for is shown with this frame. */
   if (__atomic_exchange_n(&scroll_asked, FALSE, __ATOMIC_SEQ_CST)) {
      view_x = pending_x;
      view_y = pending_y;
      view_count++;
      scroll_frame = frames_committed + 1;
   }

   /* Said before looking, so that a line drawn meanwhile wakes the thread or is seen here. */
   __atomic_store_n(&waiting_for_drawing, TRUE, __ATOMIC_SEQ_CST);

   whole = (buffer->view != view_count);
   for (y = 0; y <= screen_h; y++) {
      changes = (y < screen_h) ? __atomic_load_n(&line_changes[view_y + y], __ATOMIC_SEQ_CST) : 0;
      if ((y < screen_h) && ((whole) || (changes != buffer->taken[y]))) {
         copy_line(buffer, y);
         buffer->taken[y] = changes;
         if (first < 0)
            first = y;
      }
      else if (first >= 0) {
         wl_surface_damage_buffer(surface, origin_x, origin_y + first_row(first), picture_w,
                                  first_row(y) - first_row(first));
         first = -1;
         damaged = TRUE;
      }
   }
   if (whole) {
      /* A new buffer, or the first of a new size: its black around the picture too. */
      wl_surface_damage_buffer(surface, 0, 0, buffer_w, buffer_h);
      buffer->view = view_count;
      damaged = TRUE;
   }

   if (!damaged)
      return;

   __atomic_store_n(&waiting_for_drawing, FALSE, __ATOMIC_SEQ_CST);
   if (attach_scale) {
      _wl_window_set_buffer_scale(buffer_scale, buffer_by_viewport, window_w, window_h);
      attach_scale = FALSE;
   }
   wl_surface_attach(surface, buffer->buffer, 0, 0);
   _wl_request_frame();
   wl_surface_commit(surface);
   buffer->busy = TRUE;
   next_buffer = (buffer == &buffers[0]) ? 1 : 0;
   pthread_mutex_lock(&frames_mutex);
   frames_committed++;
   pthread_mutex_unlock(&frames_mutex);
}



/* frame_shown:
 *  A frame callback: what was committed shows; whoever waits for a frame
 *  goes on, a scroll asked for is over once its frame shows, and the next
 *  is drawn (show, after this round of events).
 */
static void frame_shown(void)
{
   pthread_mutex_lock(&frames_mutex);
   frames_shown++;
   if ((scroll_pending) && (scroll_frame) && (frames_shown >= scroll_frame) && (!scroll_asked))
      scroll_pending = FALSE;
   pthread_cond_broadcast(&frames_cond);
   pthread_mutex_unlock(&frames_mutex);
}



/* set_shifts:
 *  The screen's pixel format at `color_depth', and the buffers' (0xRRGGBB
 *  at 32 bits), as the colour conversion takes them: red in the high bits,
 *  set before it is made, as the X11 driver sets them for its conversion.
 *  At the library's defaults, red is in the low bits at 15, 16 and 24 bits,
 *  and red and blue would swap on the way to the window.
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



/* wl_gfx_init:
 *  Makes a screen of `w' x `h', as large as `v_w' x `v_h' where they are
 *  larger, at `color_depth', and a window that shows it: full screen where
 *  `fullscreen' says so.
 */
static BITMAP *wl_gfx_init(GFX_DRIVER *drv, int w, int h, int v_w, int v_h, int color_depth, int fullscreen)
{
   BITMAP *bmp;
   int bytes = BYTES_PER_PIXEL(color_depth);

   if ((w <= 0) || (h <= 0) || (v_w < 0) || (v_h < 0) || ((v_w > 0) && (v_w < w)) || ((v_h > 0) && (v_h < h))) {
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported virtual resolution"));
      return NULL;
   }

   set_shifts(color_depth);

   if (color_depth != 32) {
      convert = _get_colorconv_blitter(color_depth, 32);
      if (!convert) {
         ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
         return NULL;
      }
   }

   screen_w = w;
   screen_h = h;
   virtual_w = MAX(v_w, w);
   virtual_h = MAX(v_h, h);
   screen_bytes = bytes;
   screen_pitch = virtual_w * bytes;
   view_x = view_y = 0;
   view_count = 0;
   scroll_asked = scroll_pending = FALSE;
   screen_pixels = _AL_MALLOC_ATOMIC((size_t)screen_pitch * virtual_h);
   line_changes = _AL_MALLOC_ATOMIC(virtual_h * sizeof(unsigned int));
   if ((!screen_pixels) || (!line_changes)) {
      wl_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   memset(screen_pixels, 0, (size_t)screen_pitch * virtual_h);
   memset(line_changes, 0, virtual_h * sizeof(unsigned int));
   if (make_buffers(w, h, WHOLE_SCALE, FALSE) != 0) {
      wl_gfx_exit(NULL);   /* allegro_error says what failed */
      return NULL;
   }

   bmp = _make_bitmap(virtual_w, virtual_h, (uintptr_t)screen_pixels, drv, color_depth, screen_pitch);
   if (!bmp) {
      wl_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   bmp->write_bank = wl_write_line;
   bmp->vtable->unwrite_bank = wl_unwrite_line;

   if (_wl_create_window(w, h, fullscreen, frame_shown) != 0) {
      destroy_bitmap(bmp);
      wl_gfx_exit(NULL);
      return NULL;
   }
   _wl_set_redraw(show);
   _wl_wake();

   drv->w = w;
   drv->h = h;
   drv->vid_mem = screen_pitch * virtual_h;

   return bmp;
}

static BITMAP *wl_gfx_init_windowed(int w, int h, int v_w, int v_h, int color_depth)
{
   return wl_gfx_init(&gfx_wayland, w, h, v_w, v_h, color_depth, FALSE);
}

static BITMAP *wl_gfx_init_fullscreen(int w, int h, int v_w, int v_h, int color_depth)
{
   return wl_gfx_init(&gfx_wayland_fullscreen, w, h, v_w, v_h, color_depth, TRUE);
}



/* wl_gfx_exit:
 *  Takes the window away and lets go of the screen and the buffers.
 */
static void wl_gfx_exit(BITMAP *bmp)
{
   _wl_set_redraw(NULL);
   _wl_destroy_window();
   destroy_buffers();
   buffer_w = buffer_h = window_w = window_h = 0;
   buffer_scale = WHOLE_SCALE;
   buffer_by_viewport = FALSE;
   window_origin_x = window_origin_y = 0;

   _AL_FREE(screen_pixels);
   _AL_FREE(line_changes);
   screen_pixels = NULL;
   line_changes = NULL;
   selected_line = -1;

   if (convert) {
      _release_colorconv_blitter(convert);
      convert = NULL;
   }
}



/* wait_for_frame:
 *  Waits until the compositor has shown a frame after `seen' (at most a
 *  tenth of a second: a window that is hidden is shown no frame).
 */
static void wait_for_frame(unsigned int seen)
{
   struct timespec until;

   clock_gettime(CLOCK_REALTIME, &until);
   until.tv_nsec += 100000000L;
   if (until.tv_nsec >= 1000000000L) {
      until.tv_sec++;
      until.tv_nsec -= 1000000000L;
   }

   pthread_mutex_lock(&frames_mutex);
   while (frames_shown == seen) {
      if (pthread_cond_timedwait(&frames_cond, &frames_mutex, &until) == ETIMEDOUT)
         break;
   }
   pthread_mutex_unlock(&frames_mutex);
}



/* wl_gfx_vsync:
 *  Waits until the compositor has shown the next frame.
 */
static void wl_gfx_vsync(void)
{
   unsigned int seen;

   pthread_mutex_lock(&frames_mutex);
   seen = frames_shown;
   pthread_mutex_unlock(&frames_mutex);
   wait_for_frame(seen);
}



/* clamp_view:
 *  An offset of the view that keeps it inside the screen.
 */
static void clamp_view(int *x, int *y)
{
   *x = MID(0, *x, virtual_w - screen_w);
   *y = MID(0, *y, virtual_h - screen_h);
}



/* wl_gfx_request_scroll:
 *  The view is to move to (x, y) with the next frame; the program goes on
 *  at once (triple buffering), and poll_scroll() says when it has shown.
 */
static int wl_gfx_request_scroll(int x, int y)
{
   if (!screen_pixels)
      return -1;
   clamp_view(&x, &y);
   _wl_lock();
   pending_x = x;
   pending_y = y;
   scroll_frame = 0;
   scroll_pending = TRUE;
   __atomic_store_n(&scroll_asked, TRUE, __ATOMIC_SEQ_CST);
   _wl_unlock();
   _wl_wake();
   return 0;
}



/* wl_gfx_poll_scroll:
 *  TRUE while a scroll asked for has not shown yet.
 */
static int wl_gfx_poll_scroll(void)
{
   return __atomic_load_n(&scroll_pending, __ATOMIC_SEQ_CST);
}



/* wl_gfx_scroll:
 *  The view moves to (x, y), and the program waits until a frame shows it
 *  (as scroll_screen() waits for the retrace), a tenth of a second at most.
 */
static int wl_gfx_scroll(int x, int y)
{
   unsigned int seen;

   pthread_mutex_lock(&frames_mutex);
   seen = frames_shown;
   pthread_mutex_unlock(&frames_mutex);
   if (wl_gfx_request_scroll(x, y) != 0)
      return -1;
   while (wl_gfx_poll_scroll()) {
      wait_for_frame(seen);
      pthread_mutex_lock(&frames_mutex);
      if (frames_shown == seen) {
         pthread_mutex_unlock(&frames_mutex);
         break;   /* no frame came: the window is hidden */
      }
      seen = frames_shown;
      pthread_mutex_unlock(&frames_mutex);
   }
   return 0;
}



/* wl_gfx_enable_triple_buffer:
 *  The view moves when a frame shows it, whatever the program does
 *  meanwhile: triple buffering is always there.
 */
static void wl_gfx_enable_triple_buffer(void)
{
   gfx_capabilities |= GFX_CAN_TRIPLE_BUFFER;
}



/* wl_gfx_set_palette:
 *  The palette of an 8-bit screen: the colour conversion takes it, and
 *  every line is shown anew with it.
 */
static void wl_gfx_set_palette(AL_CONST struct RGB *p, int from, int to, int retracesync)
{
   int y;

   if (!screen_pixels)
      return;

   _wl_lock();
   _set_colorconv_palette(p, from, to);
   _wl_unlock();
   for (y = 0; y < virtual_h; y++)
      mark_line(y);
}



/* _wl_picture_origin:
 *  Where the picture is in the window, in the window's own pixels: 0, 0
 *  unless the compositor gave it a size of its own.
 */
void _wl_picture_origin(int *x, int *y)
{
   *x = window_origin_x;
   *y = window_origin_y;
}
