/*
 *      Allegro 4 on Wayland: the window.
 *
 *      A toplevel surface of the XDG shell, of the picture's size, unless
 *      the compositor gives it a size of its own (maximized, full screen or
 *      tiled: a kiosk maximizes every window), or the program asks for the
 *      full screen, which the compositor sizes: the graphics driver then
 *      shows the picture in the middle, on black (wlgfx.c). Its frame (title
 *      bar, close button) is drawn by the compositor where it offers to
 *      (xdg-decoration: sway, KDE and the other wlroots compositors), else
 *      by libdecor where libdecor is there (it is loaded as the window is
 *      made, so that a program runs where it is not; some 7 ms and 7 MiB
 *      that a compositor which draws the frame has no need of); otherwise
 *      the window is bare, as some compositors (GNOME's) leave a window that
 *      draws no frame of its own. `[wayland] libdecor' in the configuration
 *      says otherwise: 0 leaves libdecor out, 1 takes it wherever it is
 *      there (it then leaves the frame to a compositor that draws one). The window is titled as the
 *      program asks (the program's name by default) and its application id
 *      is the program's name, so that a desktop finds its entry. The close
 *      button calls the program's callback, as on X11, and does nothing
 *      else.
 *
 *      The window follows the outputs it is on, for the scale its picture
 *      is to be drawn at: the largest of theirs (a HiDPI screen's is 2), or
 *      the one the compositor prefers for it where it offers fractional
 *      scales, whose buffer a viewport then shows at the window's size.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


/* dladdr. */
#define _GNU_SOURCE

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"

#include "xdg-shell-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
#include "fractional-scale-v1-client-protocol.h"
#endif

#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
#include <libdecor.h>
#endif


#define CONFIGURE_BOUND_MS  10000   /* for the compositor to let the window be drawn */
#define MAX_ENTERED         16      /* outputs the window is on at once, followed for their scale */
#define WHOLE_SCALE         120     /* a scale of 1, in the 120ths that fractional scales come in */


static char title[256] = "Allegro";
static char app_id[256] = "allegro";
static void (*close_callback)(void) = NULL;
static void (*frame_callback)(void) = NULL;

static struct wl_surface *surface = NULL;
static struct xdg_surface *xdg_surface = NULL;
static struct xdg_toplevel *toplevel = NULL;
static struct zxdg_toplevel_decoration_v1 *decoration = NULL;
static struct wl_callback *frame = NULL;
static int width, height;
static int fullscreen_wanted = FALSE;
static int fullscreen_asked = FALSE;   /* of libdecor's frame */

/* The outputs the window is on, and where the compositor offers fractional
 * scales, the window's viewport and the scale it prefers (in 120ths, 0
 * until it says).
 */
static struct wl_output *entered[MAX_ENTERED];
static struct wp_viewport *viewport = NULL;
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
static struct wp_fractional_scale_v1 *fractional_scale = NULL;
#endif
static int preferred_scale = 0;

/* The size the compositor gives the window, 0 x 0 where it is its own: as
 * the last configure says (`pending'), and as the window took it on with
 * its acknowledgement.
 */
static int pending_width = 0, pending_height = 0;
static volatile int given_width = 0, given_height = 0;
static pthread_mutex_t configured_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t configured_cond = PTHREAD_COND_INITIALIZER;
static int configured = FALSE;



/* The functions of libdecor that the window uses, loaded where it is there. */
#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
static struct {
   void *library;
   struct libdecor *context;
   struct libdecor_frame *frame;
   struct libdecor *(*new_context)(struct wl_display *, struct libdecor_interface *);
   void (*unref)(struct libdecor *);
   int (*dispatch)(struct libdecor *, int);
   struct libdecor_frame *(*decorate)(struct libdecor *, struct wl_surface *, struct libdecor_frame_interface *,
                                      void *);
   void (*frame_unref)(struct libdecor_frame *);
   void (*set_title)(struct libdecor_frame *, const char *);
   void (*set_app_id)(struct libdecor_frame *, const char *);
   void (*set_min_content_size)(struct libdecor_frame *, int, int);
   void (*set_max_content_size)(struct libdecor_frame *, int, int);
   void (*unset_capabilities)(struct libdecor_frame *, enum libdecor_capabilities);
   void (*commit)(struct libdecor_frame *, struct libdecor_state *, struct libdecor_configuration *);
   void (*map)(struct libdecor_frame *);
   void (*set_fullscreen)(struct libdecor_frame *, struct wl_output *);
   bool (*get_content_size)(struct libdecor_configuration *, struct libdecor_frame *, int *, int *);
   bool (*get_window_state)(struct libdecor_configuration *, enum libdecor_window_state *);
   struct libdecor_state *(*state_new)(int, int);
   void (*state_free)(struct libdecor_state *);
} decor;
#endif



/* set_configured:
 *  The compositor lets the window be drawn: whoever waits for that goes on.
 */
static void set_configured(void)
{
   pthread_mutex_lock(&configured_mutex);
   configured = TRUE;
   pthread_cond_broadcast(&configured_cond);
   pthread_mutex_unlock(&configured_mutex);
}



/* take_size:
 *  The window takes on the size the compositor gave it last: the graphics
 *  driver makes its buffers that size before it shows the next frame
 *  (after this round of events), and until then, as when nothing changed,
 *  the acknowledgement is committed at once.
 */
static void take_size(void)
{
   int changed = (pending_width != given_width) || (pending_height != given_height);

   given_width = pending_width;
   given_height = pending_height;
   if (changed)
      _wl_wake();
}



/* xdg_surface_configure:
 *  Acknowledged, and committed at once: a compositor that lays its windows
 *  out together (sway) waits for every one to commit its acknowledgement,
 *  and an idle window would keep it waiting until it gives up. A size the
 *  compositor gave the window is taken on.
 */
static void xdg_surface_configure(void *data, struct xdg_surface *xs, uint32_t serial)
{
   xdg_surface_ack_configure(xs, serial);
   take_size();
   wl_surface_commit(surface);
   set_configured();
}

static AL_CONST struct xdg_surface_listener xdg_surface_listener = { .configure = xdg_surface_configure };



/* toplevel_configure:
 *  The size the compositor would like: the window's own where it is
 *  maximized, full screen or tiled (a kiosk maximizes every window),
 *  taken on with the configure that follows; the picture's otherwise.
 */
static void toplevel_configure(void *data, struct xdg_toplevel *top, int32_t w, int32_t h, struct wl_array *states)
{
   uint32_t *state;
   int sized = FALSE;

   wl_array_for_each(state, states) {
      switch (*state) {
         case XDG_TOPLEVEL_STATE_MAXIMIZED:
         case XDG_TOPLEVEL_STATE_FULLSCREEN:
         case XDG_TOPLEVEL_STATE_TILED_LEFT:
         case XDG_TOPLEVEL_STATE_TILED_RIGHT:
         case XDG_TOPLEVEL_STATE_TILED_TOP:
         case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
            sized = TRUE;
            break;
      }
   }
   pending_width = (sized && (w > 0) && (h > 0)) ? w : 0;
   pending_height = (sized && (w > 0) && (h > 0)) ? h : 0;
}



/* toplevel_close:
 *  The close button: the program's callback, if it set one.
 */
static void toplevel_close(void *data, struct xdg_toplevel *top)
{
   if (close_callback)
      close_callback();
}

/* The shell is bound at version 2: the toplevel's events of later versions never come. */
static AL_CONST struct xdg_toplevel_listener toplevel_listener = {
   .configure = toplevel_configure,
   .close = toplevel_close,
};



#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR

static void decor_error(struct libdecor *context, enum libdecor_error error, const char *message)
{
   TRACE("al-wayland: libdecor: %s\n", message);
}

static struct libdecor_interface decor_interface = { .error = decor_error };



/* decor_configure:
 *  The frame is to be laid out: at the size the compositor gives the window
 *  where it is maximized, full screen or tiled, at the program's own
 *  otherwise.
 */
static void decor_configure(struct libdecor_frame *f, struct libdecor_configuration *configuration, void *data)
{
   enum libdecor_window_state window_state = LIBDECOR_WINDOW_STATE_NONE;
   int w = 0, h = 0, sized;
   struct libdecor_state *state;

   /* Asked for with the first configure: libdecor makes the frame's toplevel only once it has
    * the shell, which it binds as it starts, and asking before that crashes it (0.1.1).
    */
   if ((fullscreen_wanted) && (!fullscreen_asked)) {
      fullscreen_asked = TRUE;
      decor.set_fullscreen(f, NULL);
   }

   decor.get_window_state(configuration, &window_state);
   sized = (window_state & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                            LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                            LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM)) &&
           decor.get_content_size(configuration, f, &w, &h) && (w > 0) && (h > 0);
   pending_width = sized ? w : 0;
   pending_height = sized ? h : 0;
   take_size();
   state = decor.state_new(sized ? w : width, sized ? h : height);
   decor.commit(f, state, configuration);
   decor.state_free(state);
   set_configured();
}

static void decor_close(struct libdecor_frame *f, void *data)
{
   if (close_callback)
      close_callback();
}

static void decor_commit(struct libdecor_frame *f, void *data)
{
   wl_surface_commit(surface);
}

static void decor_dismiss_popup(struct libdecor_frame *f, const char *seat_name, void *data)
{
}

static struct libdecor_frame_interface decor_frame_interface = {
   .configure = decor_configure,
   .close = decor_close,
   .commit = decor_commit,
   .dismiss_popup = decor_dismiss_popup,
};



/* libdecor_wanted:
 *  Whether the window is to take libdecor: where the compositor draws no
 *  frames itself, unless the configuration says otherwise (`[wayland]
 *  libdecor = 0' never, `= 1' wherever libdecor is there).
 */
static int libdecor_wanted(void)
{
   char tmp1[64], tmp2[64];
   int wanted = get_config_int(uconvert_ascii("wayland", tmp1), uconvert_ascii("libdecor", tmp2), -1);

   if (wanted >= 0)
      return wanted != 0;
   return _wl_global("zxdg_decoration_manager_v1") == NULL;
}



/* load_libdecor:
 *  Loads libdecor, where it is there; FALSE if the window is to do without.
 */
static int load_libdecor(void)
{
   if (decor.library)
      return TRUE;

   decor.library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
   if (!decor.library)
      return FALSE;

#define FIND(field, name)   if (!(*(void **)&decor.field = dlsym(decor.library, name))) goto missing
   FIND(new_context, "libdecor_new");
   FIND(unref, "libdecor_unref");
   FIND(dispatch, "libdecor_dispatch");
   FIND(decorate, "libdecor_decorate");
   FIND(frame_unref, "libdecor_frame_unref");
   FIND(set_title, "libdecor_frame_set_title");
   FIND(set_app_id, "libdecor_frame_set_app_id");
   FIND(set_min_content_size, "libdecor_frame_set_min_content_size");
   FIND(set_max_content_size, "libdecor_frame_set_max_content_size");
   FIND(unset_capabilities, "libdecor_frame_unset_capabilities");
   FIND(commit, "libdecor_frame_commit");
   FIND(map, "libdecor_frame_map");
   FIND(set_fullscreen, "libdecor_frame_set_fullscreen");
   FIND(get_content_size, "libdecor_configuration_get_content_size");
   FIND(get_window_state, "libdecor_configuration_get_window_state");
   FIND(state_new, "libdecor_state_new");
   FIND(state_free, "libdecor_state_free");
#undef FIND
   return TRUE;

missing:
   dlclose(decor.library);
   memset(&decor, 0, sizeof(decor));
   return FALSE;
}



/* libdecor_has_a_plugin:
 *  Whether libdecor has a plugin to draw frames with: one in the folder it
 *  loads them from, LIBDECOR_PLUGIN_DIR or plugins-1 in its own folder's
 *  libdecor (as it is installed: /usr/lib/ARCH/libdecor/plugins-1). Without
 *  one it draws no frame, and neither does a compositor that leaves frames
 *  to its programs.
 */
static int libdecor_has_a_plugin(void)
{
   char folder[1024];
   AL_CONST char *named = getenv("LIBDECOR_PLUGIN_DIR");
   Dl_info found;
   struct dirent *entry;
   char *slash;
   DIR *dir;
   int has = FALSE;

   if (named)   /* set, even to nothing, it is the folder, as libdecor takes it */
      snprintf(folder, sizeof(folder), "%s", named);
   else if ((dladdr(*(void **)&decor.new_context, &found)) && (found.dli_fname)) {
      snprintf(folder, sizeof(folder), "%s", found.dli_fname);
      slash = strrchr(folder, '/');
      if (!slash)
         return TRUE;   /* cannot tell: nothing to say */
      snprintf(slash, sizeof(folder) - (slash - folder), "/libdecor/plugins-1");
   }
   else
      return TRUE;

   dir = opendir(folder);
   if (!dir)
      return FALSE;
   while ((!has) && ((entry = readdir(dir)))) {
      if (strstr(entry->d_name, ".so"))
         has = TRUE;
   }
   closedir(dir);
   return has;
}



/* say_frameless:
 *  Says, once, that the window will have no frame where the compositor
 *  draws none and libdecor cannot: on the terminal, as the library says
 *  what a program should know of its window (GNOME's mutter draws no
 *  frame for any window).
 */
static void say_frameless(AL_CONST char *why)
{
   static int said = FALSE;

   if (said || _wl_global("zxdg_decoration_manager_v1"))
      return;
   said = TRUE;
   fprintf(stderr, "The Wayland compositor draws no window frames, and %s: the window has no title bar "
           "(on Debian, the package libdecor-0-plugin-1-cairo draws one).\n", why);
}



/* decorate_with_libdecor:
 *  The window's frame as libdecor makes it; FALSE if it cannot.
 */
static int decorate_with_libdecor(void)
{
   if (!libdecor_wanted())
      return FALSE;
   if (!load_libdecor()) {
      say_frameless("libdecor, which draws them for a program, is not here");
      return FALSE;
   }
   if (!libdecor_has_a_plugin())
      say_frameless("libdecor has no plugin here to draw one with");

   decor.context = decor.new_context(_wl_display(), &decor_interface);
   if (!decor.context)
      return FALSE;
   decor.frame = decor.decorate(decor.context, surface, &decor_frame_interface, NULL);
   if (!decor.frame) {
      decor.unref(decor.context);
      decor.context = NULL;
      return FALSE;
   }
   decor.set_title(decor.frame, title);
   decor.set_app_id(decor.frame, app_id);
   if (!fullscreen_wanted) {
      /* A window of the picture's size alone, unless the compositor sizes it. */
      decor.set_min_content_size(decor.frame, width, height);
      decor.set_max_content_size(decor.frame, width, height);
   }
   decor.unset_capabilities(decor.frame, LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN);
   decor.map(decor.frame);
   return TRUE;
}

#endif



/* decorate_with_the_shell:
 *  The window as the XDG shell makes it, with the compositor's own frame
 *  where it offers one.
 */
static void decorate_with_the_shell(void)
{
   struct zxdg_decoration_manager_v1 *manager = _wl_global("zxdg_decoration_manager_v1");

   xdg_surface = xdg_wm_base_get_xdg_surface(_wl_global("xdg_wm_base"), surface);
   xdg_surface_add_listener(xdg_surface, &xdg_surface_listener, NULL);
   toplevel = xdg_surface_get_toplevel(xdg_surface);
   xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
   xdg_toplevel_set_title(toplevel, title);
   xdg_toplevel_set_app_id(toplevel, app_id);
   if (!fullscreen_wanted) {
      /* A window of the picture's size alone, unless the compositor sizes it. */
      xdg_toplevel_set_min_size(toplevel, width, height);
      xdg_toplevel_set_max_size(toplevel, width, height);
   }
   if (manager) {
      decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel);
      zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
   }
   if (fullscreen_wanted)
      xdg_toplevel_set_fullscreen(toplevel, NULL);
   wl_surface_commit(surface);
}



/* surface_enter, surface_leave:
 *  The window is shown on an output now, or no longer: its scale is the
 *  largest of theirs, as the graphics driver reads it before each frame.
 */
static void surface_enter(void *data, struct wl_surface *wl_surface, struct wl_output *output)
{
   int i;

   for (i = 0; i < MAX_ENTERED; i++) {
      if (entered[i] == output)
         return;
   }
   for (i = 0; i < MAX_ENTERED; i++) {
      if (!entered[i]) {
         entered[i] = output;
         return;
      }
   }
}

static void surface_leave(void *data, struct wl_surface *wl_surface, struct wl_output *output)
{
   _wl_window_output_gone(output);
}

/* The compositor is bound at version 4: the surface's events of later versions never come. */
static AL_CONST struct wl_surface_listener surface_listener = {
   .enter = surface_enter,
   .leave = surface_leave,
};



#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE

/* fractional_preferred_scale:
 *  The scale the compositor would have the window drawn at, in 120ths.
 */
static void fractional_preferred_scale(void *data, struct wp_fractional_scale_v1 *object, uint32_t scale)
{
   preferred_scale = (int)scale;
}

static AL_CONST struct wp_fractional_scale_v1_listener fractional_scale_listener = {
   .preferred_scale = fractional_preferred_scale,
};

#endif



/* follow_the_scale:
 *  Follows the outputs the surface is on and, where the compositor offers
 *  fractional scales and viewports, the scale it prefers for the surface.
 */
static void follow_the_scale(void)
{
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
   struct wp_fractional_scale_manager_v1 *manager = _wl_global("wp_fractional_scale_manager_v1");
   struct wp_viewporter *viewporter = _wl_global("wp_viewporter");
#endif

   memset(entered, 0, sizeof(entered));
   preferred_scale = 0;
   wl_surface_add_listener(surface, &surface_listener, NULL);
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
   if ((manager) && (viewporter)) {
      viewport = wp_viewporter_get_viewport(viewporter, surface);
      fractional_scale = wp_fractional_scale_manager_v1_get_fractional_scale(manager, surface);
      wp_fractional_scale_v1_add_listener(fractional_scale, &fractional_scale_listener, NULL);
   }
#endif
}



/* frame_done:
 *  The compositor shows what was committed: the next frame may be drawn.
 */
static void frame_done(void *data, struct wl_callback *callback, uint32_t time)
{
   wl_callback_destroy(callback);
   if (callback == frame)
      frame = NULL;
   if (frame_callback)
      frame_callback();
}

static AL_CONST struct wl_callback_listener frame_listener = { .done = frame_done };



/* _wl_create_window:
 *  Makes the window of `w' x `h', full screen where `fullscreen' says so,
 *  and waits until the compositor lets it be drawn. `on_frame' runs on the
 *  connection's thread at each frame callback.
 */
int _wl_create_window(int w, int h, int fullscreen, void (*on_frame)(void))
{
   struct timespec until;
   int shown = TRUE;

   width = w;
   height = h;
   fullscreen_wanted = fullscreen;
   fullscreen_asked = FALSE;
   pending_width = pending_height = given_width = given_height = 0;
   frame_callback = on_frame;
   configured = FALSE;

   _wl_lock();
   surface = wl_compositor_create_surface(_wl_global("wl_compositor"));
   follow_the_scale();
#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
   if (!decorate_with_libdecor())
#endif
      decorate_with_the_shell();
   _wl_unlock();
   _wl_wake();

   clock_gettime(CLOCK_REALTIME, &until);
   until.tv_sec += CONFIGURE_BOUND_MS / 1000;
   pthread_mutex_lock(&configured_mutex);
   while ((!configured) && (shown))
      shown = (pthread_cond_timedwait(&configured_cond, &configured_mutex, &until) != ETIMEDOUT);
   pthread_mutex_unlock(&configured_mutex);

   if (!configured) {
      _wl_destroy_window();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The Wayland compositor did not show the window"));
      return -1;
   }

   return 0;
}



/* _wl_destroy_window:
 *  Takes the window away.
 */
void _wl_destroy_window(void)
{
   _wl_lock();
   frame_callback = NULL;
   if (frame) {
      wl_callback_destroy(frame);
      frame = NULL;
   }
#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
   if (decor.frame) {
      decor.frame_unref(decor.frame);
      decor.frame = NULL;
   }
   if (decor.context) {
      decor.unref(decor.context);
      decor.context = NULL;
   }
#endif
   if (decoration) {
      zxdg_toplevel_decoration_v1_destroy(decoration);
      decoration = NULL;
   }
   if (toplevel) {
      xdg_toplevel_destroy(toplevel);
      toplevel = NULL;
   }
   if (xdg_surface) {
      xdg_surface_destroy(xdg_surface);
      xdg_surface = NULL;
   }
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
   if (fractional_scale) {
      wp_fractional_scale_v1_destroy(fractional_scale);
      fractional_scale = NULL;
   }
#endif
   if (viewport) {
      wp_viewport_destroy(viewport);
      viewport = NULL;
   }
   if (surface) {
      wl_surface_destroy(surface);
      surface = NULL;
   }
   memset(entered, 0, sizeof(entered));
   preferred_scale = 0;
   configured = FALSE;
   wl_display_flush(_wl_display());
   _wl_unlock();
}



/* _wl_window_size:
 *  The size the compositor gives the window, 0 x 0 where it is its own.
 */
void _wl_window_size(int *w, int *h)
{
   *w = given_width;
   *h = given_height;
}



/* _wl_window_surface:
 *  The window's surface, NULL when there is no window.
 */
struct wl_surface *_wl_window_surface(void)
{
   return surface;
}



/* _wl_window_scale:
 *  The scale the window is to be drawn at, in 120ths: the compositor's
 *  preferred one, shown through the viewport, where it says one; else the
 *  largest of the outputs the window is on (of the first output, until it
 *  is on one), through the viewport where there is one, else as the
 *  buffer's scale.
 */
int _wl_window_scale(int *by_viewport)
{
   int i, scale = 0;

   *by_viewport = (viewport != NULL);
   if ((viewport) && (preferred_scale > 0))
      return preferred_scale;

   for (i = 0; i < MAX_ENTERED; i++) {
      if (entered[i])
         scale = MAX(scale, _wl_output_scale(entered[i]));
   }
   if (scale <= 0)
      scale = _wl_output_scale(NULL);
   /* A whole scale needs a compositor that takes the buffer's (version 3). */
   if ((!viewport) && ((!surface) || (wl_surface_get_version(surface) < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)))
      scale = 1;
   return MAX(scale, 1) * WHOLE_SCALE;
}



/* _wl_window_set_buffer_scale:
 *  The buffer attached next is of a window of `w' x `h' at `scale': the
 *  viewport shows it at that size, or the surface takes the scale, with
 *  the commit that attaches it.
 */
void _wl_window_set_buffer_scale(int scale, int by_viewport, int w, int h)
{
   if (!surface)
      return;
   if ((by_viewport) && (viewport))
      wp_viewport_set_destination(viewport, w, h);
   else if (wl_surface_get_version(surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
      wl_surface_set_buffer_scale(surface, MAX(scale / WHOLE_SCALE, 1));
}



/* _wl_window_output_gone:
 *  The window is no longer on `output' (it left it, or it went away).
 */
void _wl_window_output_gone(struct wl_output *output)
{
   int i;

   for (i = 0; i < MAX_ENTERED; i++) {
      if (entered[i] == output)
         entered[i] = NULL;
   }
}



/* _wl_request_frame:
 *  A frame callback after the surface's next commit; one at a time.
 */
void _wl_request_frame(void)
{
   if ((surface) && (!frame)) {
      frame = wl_surface_frame(surface);
      wl_callback_add_listener(frame, &frame_listener, NULL);
   }
}



/* _wl_frame_pending:
 *  Whether a frame callback is awaited.
 */
int _wl_frame_pending(void)
{
   return frame != NULL;
}



/* _wl_window_dispatch:
 *  What the window's frame must do on the connection's thread (libdecor's
 *  own work, where it has any).
 */
void _wl_window_dispatch(void)
{
#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
   if (decor.context)
      decor.dispatch(decor.context, 0);
#endif
}



/* _wl_set_app_id:
 *  The window's application id, once it is made: the program's name, as
 *  its desktop entry is named.
 */
void _wl_set_app_id(AL_CONST char *name)
{
   snprintf(app_id, sizeof(app_id), "%s", name);
}



/* _wl_set_title:
 *  The window's title, now or once it is made.
 */
void _wl_set_title(AL_CONST char *name)
{
   _wl_lock();
   snprintf(title, sizeof(title), "%s", name);
#ifdef ALLEGRO_WAYLAND_WITH_LIBDECOR
   if (decor.frame)
      decor.set_title(decor.frame, title);
#endif
   if (toplevel)
      xdg_toplevel_set_title(toplevel, title);
   _wl_unlock();
   _wl_wake();
}



/* _wl_set_close_callback:
 *  What the close button calls, NULL for nothing.
 */
void _wl_set_close_callback(void (*proc)(void))
{
   close_callback = proc;
}
