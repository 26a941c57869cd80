/*
 *      Allegro 4 on Wayland: the connection to the compositor.
 *
 *      Opened by the system driver: the compositor that WAYLAND_DISPLAY
 *      names, or the connection that WAYLAND_SOCKET hands over (a program
 *      with neither is not in a Wayland session, and libwayland would try
 *      wayland-0 regardless), the globals the port binds (a seat or an
 *      output that goes away is let go, and the next that comes taken), and
 *      a thread of the connection's own, which alone reads it and
 *      handles every event, as the X11 port's background handler does for
 *      its display. Whatever the drivers must do on that thread (the window
 *      drawn anew) runs after each round of events, and at once when another
 *      thread wakes it. Every output is followed, with its scale, so that the
 *      window can be drawn as sharp as each screen it is on. A connection that breaks ends the program with the
 *      words that say so and status 1, as Xlib ends one whose display goes.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/eventfd.h>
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


/* The globals the port binds: each by its interface, at the version it uses at most, and the
 * name the registry gave the one bound.
 */
static struct {
   AL_CONST struct wl_interface *interface;
   uint32_t version;
   void *proxy;
   uint32_t name;
} globals[] = {
   { &wl_compositor_interface, 4, NULL, 0 },
   { &wl_shm_interface, 1, NULL, 0 },
   { &xdg_wm_base_interface, 2, NULL, 0 },
   { &wl_seat_interface, 5, NULL, 0 },
   { &zxdg_decoration_manager_v1_interface, 1, NULL, 0 },
   { &wp_viewporter_interface, 1, NULL, 0 },
#ifdef ALLEGRO_WAYLAND_WITH_FRACTIONAL_SCALE
   { &wp_fractional_scale_manager_v1_interface, 1, NULL, 0 },
#endif
};

#define GLOBALS   (int)(sizeof(globals) / sizeof(globals[0]))


/* The outputs (monitors), in the order the compositor gave them: each with
 * its current mode and scale, as its last `done' said (what comes before
 * it is pending), and the name the registry gave it. Those past the first
 * MAX_OUTPUTS are not bound: a window on them is drawn at the scale of the
 * others.
 */
#define MAX_OUTPUTS  16

typedef struct WL_OUTPUT {
   struct wl_output *proxy;
   uint32_t name;
   int width, height, scale;
   int pending_width, pending_height, pending_scale;
} WL_OUTPUT;

static WL_OUTPUT outputs[MAX_OUTPUTS];


static struct wl_display *display = NULL;
static struct wl_registry *registry = NULL;
static pthread_t thread;
static int thread_alive = FALSE;
static volatile int thread_running = FALSE;
static int wake_fd = -1;
static pthread_mutex_t lock;
static void (*redraw)(void) = NULL;
static char display_name[256];

extern void _wl_seat_added(struct wl_seat *seat);
extern void _wl_seat_removed(void);
extern void _wl_input_closed(void);



/* xdg_wm_base_ping:
 *  The compositor asks whether the program still answers.
 */
static void xdg_wm_base_ping(void *data, struct xdg_wm_base *wm_base, uint32_t serial)
{
   xdg_wm_base_pong(wm_base, serial);
}

static AL_CONST struct xdg_wm_base_listener wm_base_listener = { .ping = xdg_wm_base_ping };



/* output_mode, output_scale, output_done:
 *  What an output says of itself (its current mode: its resolution; and
 *  its scale, 1 where it says none, 2 for a HiDPI screen), taken on when it
 *  says it is done.
 */
static void output_mode(void *data, struct wl_output *proxy, uint32_t flags, int32_t width, int32_t height,
                        int32_t refresh)
{
   WL_OUTPUT *output = data;

   if (flags & WL_OUTPUT_MODE_CURRENT) {
      output->pending_width = width;
      output->pending_height = height;
   }
}

static void output_scale(void *data, struct wl_output *proxy, int32_t factor)
{
   ((WL_OUTPUT *)data)->pending_scale = MAX(factor, 1);
}

static void output_done(void *data, struct wl_output *proxy)
{
   WL_OUTPUT *output = data;

   output->width = output->pending_width;
   output->height = output->pending_height;
   output->scale = output->pending_scale;
}

static void output_geometry(void *data, struct wl_output *proxy, int32_t x, int32_t y, int32_t physical_width,
                            int32_t physical_height, int32_t subpixel, AL_CONST char *make, AL_CONST char *model,
                            int32_t transform)
{
}

/* Bound at version 3 at most: the events of later versions never come. */
static AL_CONST struct wl_output_listener output_listener = {
   .geometry = output_geometry,
   .mode = output_mode,
   .done = output_done,
   .scale = output_scale,
};



/* add_output, remove_output:
 *  An output comes (bound, if there is room for it), or goes (a monitor
 *  unplugged: the window is told, and it is let go).
 */
static void add_output(struct wl_registry *reg, uint32_t name, uint32_t version)
{
   int i;

   for (i = 0; i < MAX_OUTPUTS; i++) {
      if (!outputs[i].proxy) {
         memset(&outputs[i], 0, sizeof(outputs[i]));
         outputs[i].proxy = wl_registry_bind(reg, name, &wl_output_interface, MIN(version, 3));
         outputs[i].name = name;
         outputs[i].scale = outputs[i].pending_scale = 1;
         wl_output_add_listener(outputs[i].proxy, &output_listener, &outputs[i]);
         return;
      }
   }
}

static void remove_output(WL_OUTPUT *output)
{
   _wl_window_output_gone(output->proxy);
   if (wl_proxy_get_version((struct wl_proxy *)output->proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(output->proxy);
   else
      wl_output_destroy(output->proxy);
   memset(output, 0, sizeof(*output));
}



/* registry_global:
 *  A global of the compositor: bound if the port uses it, the first of each.
 */
static void registry_global(void *data, struct wl_registry *reg, uint32_t name, AL_CONST char *interface,
                            uint32_t version)
{
   int i;

   if (strcmp(interface, wl_output_interface.name) == 0) {
      add_output(reg, name, version);
      return;
   }

   for (i = 0; i < GLOBALS; i++) {
      if ((strcmp(interface, globals[i].interface->name) == 0) && (!globals[i].proxy)) {
         globals[i].proxy = wl_registry_bind(reg, name, globals[i].interface,
                                             MIN(version, globals[i].version));
         globals[i].name = name;
         if (globals[i].interface == &xdg_wm_base_interface)
            xdg_wm_base_add_listener(globals[i].proxy, &wm_base_listener, NULL);
         else if (globals[i].interface == &wl_seat_interface)
            _wl_seat_added(globals[i].proxy);
         break;
      }
   }
}



/* registry_global_remove:
 *  A global went away: a seat (its keyboard and pointer go with it) or an
 *  output (a monitor unplugged) that the port bound is let go, so that the
 *  next that comes is bound; the others are the compositor's for its life.
 */
static void registry_global_remove(void *data, struct wl_registry *reg, uint32_t name)
{
   int i;

   for (i = 0; i < MAX_OUTPUTS; i++) {
      if ((outputs[i].proxy) && (outputs[i].name == name)) {
         remove_output(&outputs[i]);
         return;
      }
   }

   for (i = 0; i < GLOBALS; i++) {
      if ((!globals[i].proxy) || (globals[i].name != name))
         continue;
      if (globals[i].interface == &wl_seat_interface) {
         _wl_seat_removed();
         if (wl_proxy_get_version(globals[i].proxy) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(globals[i].proxy);
         else
            wl_seat_destroy(globals[i].proxy);
      }
      else {
         continue;
      }
      globals[i].proxy = NULL;
   }
}

static AL_CONST struct wl_registry_listener registry_listener = {
   .global = registry_global,
   .global_remove = registry_global_remove,
};



/* connection_lost:
 *  The connection broke (the compositor went away): the program cannot go
 *  on, and ends with the words, as Xlib ends one whose display goes.
 */
static void connection_lost(void)
{
   int error = wl_display_get_error(display);

   fprintf(stderr, "Wayland connection to %s broken (%s).\n", display_name, strerror(error ? error : errno));
   fflush(stdout);
   fflush(stderr);
   _exit(1);
}



/* connection_thread:
 *  Reads the connection and handles its events, then runs the drivers'
 *  work, until the connection is closed; woken early by _wl_wake.
 */
static void *connection_thread(void *unused)
{
   struct pollfd fds[2];
   sigset_t mask;
   uint64_t count;

   sigfillset(&mask);
   pthread_sigmask(SIG_BLOCK, &mask, NULL);

   while (thread_running) {
      pthread_mutex_lock(&lock);
      while (wl_display_prepare_read(display) != 0) {
         if (wl_display_dispatch_pending(display) < 0) {
            pthread_mutex_unlock(&lock);
            connection_lost();
         }
      }
      if ((wl_display_flush(display) < 0) && (errno != EAGAIN)) {
         wl_display_cancel_read(display);
         pthread_mutex_unlock(&lock);
         connection_lost();
      }
      pthread_mutex_unlock(&lock);

      fds[0].fd = wl_display_get_fd(display);
      fds[0].events = POLLIN;
      fds[1].fd = wake_fd;
      fds[1].events = POLLIN;
      if ((poll(fds, 2, -1) < 0) && (errno != EINTR)) {
         wl_display_cancel_read(display);
         connection_lost();
      }

      if (fds[0].revents & POLLIN) {
         if (wl_display_read_events(display) < 0)
            connection_lost();
      }
      else {
         wl_display_cancel_read(display);
         if (fds[0].revents & (POLLERR | POLLHUP))
            connection_lost();
      }
      if ((fds[1].revents & POLLIN) && (read(wake_fd, &count, sizeof(count)) < 0) && (errno != EAGAIN))
         connection_lost();

      pthread_mutex_lock(&lock);
      if (wl_display_dispatch_pending(display) < 0) {
         pthread_mutex_unlock(&lock);
         connection_lost();
      }
      _wl_window_dispatch();
      if (redraw)
         redraw();
      pthread_mutex_unlock(&lock);
   }

   return NULL;
}



/* _wl_connect:
 *  Connects to the compositor that WAYLAND_DISPLAY names, or through the
 *  socket that WAYLAND_SOCKET hands over (which libwayland takes first, as
 *  a compositor that starts the program gives it), binds what the port uses
 *  (it needs a compositor, shared memory and the XDG shell), and starts the
 *  connection's thread. Where there is no compositor to connect to, it fails
 *  saying nothing, as the X11 driver fails where there is no display, so
 *  that what the program is told is what it was before.
 */
int _wl_connect(void)
{
   AL_CONST char *name = getenv("WAYLAND_DISPLAY");
   AL_CONST char *socket = getenv("WAYLAND_SOCKET");
   pthread_mutexattr_t recursive;
   int i;

   if ((socket) && (socket[0]))
      snprintf(display_name, sizeof(display_name), "the socket WAYLAND_SOCKET handed over (%s)", socket);
   else if ((name) && (name[0]))
      snprintf(display_name, sizeof(display_name), "%s", name);
   else
      return -1;

   display = wl_display_connect(NULL);
   if (!display)
      return -1;

   registry = wl_display_get_registry(display);
   wl_registry_add_listener(registry, &registry_listener, NULL);
   /* The globals, then what each says first (the seat's abilities, the output's mode). */
   if ((wl_display_roundtrip(display) < 0) || (wl_display_roundtrip(display) < 0)) {
      _wl_disconnect();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The Wayland compositor did not answer"));
      return -1;
   }

   for (i = 0; i < 3; i++) {
      if (!globals[i].proxy) {
         _wl_disconnect();
         uszprintf(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("The Wayland compositor offers no %s"),
                   globals[i].interface->name);
         return -1;
      }
   }

   /* The drivers' work, under the lock, takes it again when it draws from the program's thread. */
   pthread_mutexattr_init(&recursive);
   pthread_mutexattr_settype(&recursive, PTHREAD_MUTEX_RECURSIVE);
   pthread_mutex_init(&lock, &recursive);
   pthread_mutexattr_destroy(&recursive);

   wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
   thread_running = TRUE;
   if ((wake_fd < 0) || (pthread_create(&thread, NULL, connection_thread, NULL) != 0)) {
      thread_running = FALSE;
      _wl_disconnect();
      ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, get_config_text("Cannot start the Wayland thread"));
      return -1;
   }
   thread_alive = TRUE;

   return 0;
}



/* _wl_disconnect:
 *  Stops the connection's thread (unless it is the caller) and closes the
 *  connection.
 */
void _wl_disconnect(void)
{
   int i;

   if (thread_alive) {
      thread_running = FALSE;
      _wl_wake();
      if (!pthread_equal(pthread_self(), thread))
         pthread_join(thread, NULL);
      thread_alive = FALSE;
      pthread_mutex_destroy(&lock);
   }

   _wl_input_closed();

   for (i = 0; i < MAX_OUTPUTS; i++) {
      if (outputs[i].proxy)
         remove_output(&outputs[i]);
   }

   for (i = 0; i < GLOBALS; i++) {
      if (globals[i].proxy) {
         if (globals[i].interface == &xdg_wm_base_interface)
            xdg_wm_base_destroy(globals[i].proxy);
         else
            wl_proxy_destroy(globals[i].proxy);
         globals[i].proxy = NULL;
      }
   }

   if (registry) {
      wl_registry_destroy(registry);
      registry = NULL;
   }

   if (display) {
      wl_display_disconnect(display);
      display = NULL;
   }

   if (wake_fd >= 0) {
      close(wake_fd);
      wake_fd = -1;
   }

   redraw = NULL;
}



/* _wl_lock, _wl_unlock:
 *  Around what must not meet the connection's thread as it handles events.
 */
void _wl_lock(void)
{
   pthread_mutex_lock(&lock);
}

void _wl_unlock(void)
{
   pthread_mutex_unlock(&lock);
}



/* _wl_display:
 *  The connection.
 */
struct wl_display *_wl_display(void)
{
   return display;
}



/* _wl_global:
 *  The bound global of the interface named, or NULL.
 */
void *_wl_global(AL_CONST char *interface_name)
{
   int i;

   for (i = 0; i < GLOBALS; i++) {
      if (strcmp(globals[i].interface->name, interface_name) == 0)
         return globals[i].proxy;
   }

   return NULL;
}



/* _wl_output_size:
 *  The current mode of the first output there is, 0 x 0 if it has said none.
 */
void _wl_output_size(int *width, int *height)
{
   int i;

   *width = *height = 0;
   for (i = 0; i < MAX_OUTPUTS; i++) {
      if (outputs[i].proxy) {
         *width = outputs[i].width;
         *height = outputs[i].height;
         return;
      }
   }
}



/* _wl_output_scale:
 *  The scale of `output' (of the first output there is, if NULL), 0 if it
 *  is not one of those bound.
 */
int _wl_output_scale(struct wl_output *output)
{
   int i;

   for (i = 0; i < MAX_OUTPUTS; i++) {
      if ((outputs[i].proxy) && ((!output) || (outputs[i].proxy == output)))
         return outputs[i].scale;
   }

   return 0;
}



/* _wl_set_redraw:
 *  What the connection's thread does after each round of events.
 */
void _wl_set_redraw(void (*proc)(void))
{
   _wl_lock();
   redraw = proc;
   _wl_unlock();
}



/* _wl_wake:
 *  Wakes the connection's thread: it flushes what was asked and runs the
 *  drivers' work at once.
 */
void _wl_wake(void)
{
   uint64_t one = 1;

   /* The count only adds up; a wake that does not go through finds the thread awake. */
   if ((wake_fd >= 0) && (write(wake_fd, &one, sizeof(one)) < 0))
      return;
}
