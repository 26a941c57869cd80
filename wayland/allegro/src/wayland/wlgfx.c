/*
 *      Allegro 4 on Wayland: the graphics driver, a window.
 *
 *      The program draws on a screen in the driver's own memory, at the
 *      colour depth it asked for. Every line it draws on is marked once the
 *      drawing is done (the screen's bank switch and its unwrite hook, as
 *      the X11 driver marks the lines it must send), counting the line's
 *      changes. The connection's thread shows them: at each frame callback
 *      of the window's surface (the compositor's pace), it copies the lines
 *      that changed since a buffer last held them into whichever of two
 *      shared-memory buffers the compositor has let go of, converted to the
 *      XRGB8888 that every compositor takes, attaches it with those lines as
 *      its damage and commits. Nothing changed, it waits until the program
 *      draws again. A buffer is never the screen itself: the compositor
 *      would never let it go while the program draws on it.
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


static BITMAP *wl_gfx_init(int w, int h, int v_w, int v_h, int color_depth);
static void wl_gfx_exit(BITMAP *bmp);
static void wl_gfx_vsync(void);
static void wl_gfx_set_palette(AL_CONST struct RGB *p, int from, int to, int retracesync);


GFX_DRIVER gfx_wayland =
{
   GFX_WAYLAND,
   empty_string,
   empty_string,
   "Wayland window",
   wl_gfx_init,
   wl_gfx_exit,
   NULL, /* scroll */
   wl_gfx_vsync,
   wl_gfx_set_palette,
   NULL, /* request_scroll */
   NULL, /* poll_scroll */
   NULL, /* enable_triple_buffer */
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


/* A buffer the compositor shows: its pixels in the shared pool, the count
 * of changes of each line when the buffer last took it, and whether the
 * compositor still holds it.
 */
typedef struct WL_BUFFER {
   struct wl_buffer *buffer;
   uint32_t *pixels;
   unsigned int *taken;
   int busy;
} WL_BUFFER;

static WL_BUFFER buffers[2];
static struct wl_shm_pool *pool = NULL;
static void *pool_data = MAP_FAILED;
static size_t pool_size = 0;
static int pool_fd = -1;

static unsigned char *screen_pixels = NULL;
static unsigned int *line_changes = NULL;
static int screen_w, screen_h, screen_pitch;
static COLORCONV_BLITTER_FUNC *convert = NULL;   /* NULL at 32 bits, which are copied */
static int next_buffer = 0;

/* The connection's thread found nothing to show, and waits for the program to draw. */
static volatile int waiting_for_drawing = FALSE;

/* The line that the calling thread draws on, to be marked when it is done. */
static _Thread_local int selected_line = -1;

/* Frames shown, for vsync. */
static pthread_mutex_t frames_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t frames_cond = PTHREAD_COND_INITIALIZER;
static unsigned int frames_shown = 0;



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



/* copy_line:
 *  Line `y' of the screen into `buffer', as XRGB8888 with its fourth byte
 *  0xFF: the compositor ignores it, but what reads the buffer as ARGB
 *  (weston's screenshooter saves the window so) sees the window opaque.
 */
static void copy_line(WL_BUFFER *buffer, int y)
{
   GRAPHICS_RECT from, to;
   uint32_t *out = buffer->pixels + y * screen_w;
   AL_CONST uint32_t *in;
   int x;

   if (!convert) {
      in = (AL_CONST uint32_t *)(screen_pixels + y * screen_pitch);
      for (x = 0; x < screen_w; x++)
         out[x] = in[x] | 0xFF000000u;
      return;
   }
   from.width = to.width = screen_w;
   from.height = to.height = 1;
   from.pitch = screen_pitch;
   from.data = screen_pixels + y * screen_pitch;
   to.pitch = screen_w * 4;
   to.data = out;
   convert(&from, &to);
   for (x = 0; x < screen_w; x++)
      out[x] |= 0xFF000000u;
}



/* show:
 *  On the connection's thread, after each round of events: unless a frame
 *  is awaited, the lines that changed since a free buffer last held them go
 *  into it, and it is committed with them as its damage; with nothing
 *  changed, the thread waits for the program to draw.
 */
static void show(void)
{
   struct wl_surface *surface = _wl_window_surface();
   WL_BUFFER *buffer;
   unsigned int changes;
   int y, first = -1, damaged = FALSE;

   if ((!surface) || (_wl_frame_pending()))
      return;

   buffer = &buffers[next_buffer];
   if (buffer->busy) {
      buffer = &buffers[1 - next_buffer];
      if (buffer->busy)
         return;   /* a buffer let go of runs this again */
   }

   /* Said before looking, so that a line drawn meanwhile wakes the thread or is seen here. */
   __atomic_store_n(&waiting_for_drawing, TRUE, __ATOMIC_SEQ_CST);

   for (y = 0; y <= screen_h; y++) {
      changes = (y < screen_h) ? __atomic_load_n(&line_changes[y], __ATOMIC_SEQ_CST) : 0;
      if ((y < screen_h) && (changes != buffer->taken[y])) {
         copy_line(buffer, y);
         buffer->taken[y] = changes;
         if (first < 0)
            first = y;
      }
      else if (first >= 0) {
         wl_surface_damage_buffer(surface, 0, first, screen_w, y - first);
         first = -1;
         damaged = TRUE;
      }
   }

   if (!damaged)
      return;

   __atomic_store_n(&waiting_for_drawing, FALSE, __ATOMIC_SEQ_CST);
   wl_surface_attach(surface, buffer->buffer, 0, 0);
   _wl_request_frame();
   wl_surface_commit(surface);
   buffer->busy = TRUE;
   next_buffer = (buffer == &buffers[0]) ? 1 : 0;
}



/* frame_shown:
 *  A frame callback: what was committed shows; whoever waits for a frame
 *  goes on, and the next is drawn (show, after this round of events).
 */
static void frame_shown(void)
{
   pthread_mutex_lock(&frames_mutex);
   frames_shown++;
   pthread_cond_broadcast(&frames_cond);
   pthread_mutex_unlock(&frames_mutex);
}



/* buffer_release:
 *  The compositor lets a buffer go: it may be drawn into again.
 */
static void buffer_release(void *data, struct wl_buffer *wl_buffer)
{
   ((WL_BUFFER *)data)->busy = FALSE;
}

static AL_CONST struct wl_buffer_listener buffer_listener = { .release = buffer_release };



/* make_buffers:
 *  Two buffers of `w' x `h' XRGB8888 in a pool of shared memory; -1 with
 *  allegro_error saying what failed otherwise. The memory is allocated
 *  whole as the pool is made (posix_fallocate), so that a full tmpfs is
 *  said here rather than a SIGBUS when a page is first drawn on.
 */
static int make_buffers(int w, int h)
{
   int i, y, error;
   int stride = w * 4;

   pool_size = (size_t)stride * h * 2;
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

   _wl_lock();
   pool = wl_shm_create_pool(_wl_global("wl_shm"), pool_fd, pool_size);
   for (i = 0; i < 2; i++) {
      buffers[i].buffer = wl_shm_pool_create_buffer(pool, i * stride * h, w, h, stride, WL_SHM_FORMAT_XRGB8888);
      wl_buffer_add_listener(buffers[i].buffer, &buffer_listener, &buffers[i]);
      buffers[i].pixels = (uint32_t *)((unsigned char *)pool_data + (size_t)i * stride * h);
      buffers[i].busy = FALSE;
      buffers[i].taken = _AL_MALLOC_ATOMIC(h * sizeof(unsigned int));
      if (buffers[i].taken) {
         /* Taken at a count the lines never have before they are drawn on: all are shown at first. */
         for (y = 0; y < h; y++)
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
 *  Makes a screen of `w' x `h' at `color_depth' and a window that shows it.
 */
static BITMAP *wl_gfx_init(int w, int h, int v_w, int v_h, int color_depth)
{
   BITMAP *bmp;
   int bytes = BYTES_PER_PIXEL(color_depth);

   if ((w <= 0) || (h <= 0) || ((v_w != 0) && (v_w != w)) || ((v_h != 0) && (v_h != h))) {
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
   screen_pitch = w * bytes;
   screen_pixels = _AL_MALLOC_ATOMIC(screen_pitch * h);
   line_changes = _AL_MALLOC_ATOMIC(h * sizeof(unsigned int));
   if ((!screen_pixels) || (!line_changes)) {
      wl_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Not enough memory"));
      return NULL;
   }
   if (make_buffers(w, h) != 0) {
      wl_gfx_exit(NULL);   /* allegro_error says what failed */
      return NULL;
   }
   memset(screen_pixels, 0, screen_pitch * h);
   memset(line_changes, 0, h * sizeof(unsigned int));

   bmp = _make_bitmap(w, h, (uintptr_t)screen_pixels, &gfx_wayland, color_depth, screen_pitch);
   if (!bmp) {
      wl_gfx_exit(NULL);
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Unsupported color depth"));
      return NULL;
   }
   bmp->write_bank = wl_write_line;
   bmp->vtable->unwrite_bank = wl_unwrite_line;

   if (_wl_create_window(w, h, frame_shown) != 0) {
      destroy_bitmap(bmp);
      wl_gfx_exit(NULL);
      return NULL;
   }
   _wl_set_redraw(show);
   _wl_wake();

   gfx_wayland.w = w;
   gfx_wayland.h = h;
   gfx_wayland.vid_mem = screen_pitch * h;

   return bmp;
}



/* wl_gfx_exit:
 *  Takes the window away and lets go of the screen and the buffers.
 */
static void wl_gfx_exit(BITMAP *bmp)
{
   int i;

   _wl_set_redraw(NULL);
   _wl_destroy_window();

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

   _AL_FREE(screen_pixels);
   _AL_FREE(line_changes);
   screen_pixels = NULL;
   line_changes = NULL;
   selected_line = -1;
   next_buffer = 0;

   if (convert) {
      _release_colorconv_blitter(convert);
      convert = NULL;
   }
}



/* wl_gfx_vsync:
 *  Waits until the compositor has shown the next frame (at most a tenth of
 *  a second: a window that is hidden is shown no frame).
 */
static void wl_gfx_vsync(void)
{
   struct timespec until;
   unsigned int seen;

   clock_gettime(CLOCK_REALTIME, &until);
   until.tv_nsec += 100000000L;
   if (until.tv_nsec >= 1000000000L) {
      until.tv_sec++;
      until.tv_nsec -= 1000000000L;
   }

   pthread_mutex_lock(&frames_mutex);
   seen = frames_shown;
   while (frames_shown == seen) {
      if (pthread_cond_timedwait(&frames_cond, &frames_mutex, &until) == ETIMEDOUT)
         break;
   }
   pthread_mutex_unlock(&frames_mutex);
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
   for (y = 0; y < screen_h; y++)
      mark_line(y);
}
