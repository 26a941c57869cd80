/*
 *      Allegro 4 on Wayland: the seat, its keyboard and its pointer.
 *
 *      A seat's keyboard and pointer come and go as its abilities change: a
 *      headless seat, say, has a keyboard only once a virtual one is made.
 *      Both are taken whenever they come, and let go (released, where the
 *      seat is of version 3 or later, which has the request) as they go, or
 *      as the seat itself goes. The keyboard's keymap is read with
 *      xkbcommon, which tells the character each key types and the
 *      modifiers held, and composes dead keys and sequences with the
 *      locale's compose table; the keyboard and mouse drivers get them on
 *      the connection's thread, as they come, through the handlers below.
 *      The compositor repeats no key: the library does, at the rate and
 *      after the delay the compositor asks for (repeat_info). Keys already
 *      down as the window gets the keyboard count as down. The pointer's
 *      events are the window's only over the window's own surface, not over
 *      the frame libdecor draws around it.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/mman.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbcommon-compose.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


/* The pointer's buttons, as evdev numbers them (linux/input-event-codes.h, whose names of keys
 * are the library's own too).
 */
#define BTN_LEFT     0x110
#define BTN_RIGHT    0x111
#define BTN_MIDDLE   0x112


void (*_wl_key_handler)(int pressed, unsigned int evdev_code, unsigned int utf32) = NULL;
void (*_wl_modifiers_handler)(int shifts) = NULL;
void (*_wl_keyboard_left)(void) = NULL;
void (*_wl_repeat_handler)(int delay_ms, int rate) = NULL;
void (*_wl_pointer_handler)(int x, int y, int buttons, int wheel, int hwheel) = NULL;

static struct wl_seat *seat = NULL;
static struct wl_keyboard *keyboard = NULL;
static struct wl_pointer *pointer = NULL;
static struct xkb_context *xkb = NULL;
static struct xkb_keymap *keymap = NULL;
static struct xkb_state *xkb_state = NULL;
static struct xkb_compose_table *compose_table = NULL;
static struct xkb_compose_state *compose_state = NULL;

static uint32_t pointer_serial = 0;
static int pointer_inside = FALSE;
static int cursor_hidden = FALSE;
static int pointer_x = 0, pointer_y = 0, pointer_buttons = 0, pointer_wheel = 0, pointer_hwheel = 0;

/* The compositor's cursor, shown again when the mouse driver stops. */
static struct wl_cursor_theme *cursor_theme = NULL;
static int cursor_scale = 1;   /* the theme's, loaded at the window's scale */
static struct wl_surface *cursor_surface = NULL;

/* The key repeat the compositor asks for: after `delay' ms, `rate' a second (0 for none). */
static int repeat_delay = 600, repeat_rate = 25;

/* A request of later versions is sent only to a seat that has it. */
#define SEAT_HAS_RELEASE   3

static void release_keyboard(void)
{
   if (wl_proxy_get_version((struct wl_proxy *)keyboard) >= SEAT_HAS_RELEASE)
      wl_keyboard_release(keyboard);
   else
      wl_keyboard_destroy(keyboard);
   keyboard = NULL;
}

static void release_pointer(void)
{
   if (wl_proxy_get_version((struct wl_proxy *)pointer) >= SEAT_HAS_RELEASE)
      wl_pointer_release(pointer);
   else
      wl_pointer_destroy(pointer);
   pointer = NULL;
   pointer_inside = FALSE;
}



/* keyboard_keymap:
 *  The keyboard's keymap, which xkbcommon reads.
 */
static void keyboard_keymap(void *data, struct wl_keyboard *kb, uint32_t format, int32_t fd, uint32_t size)
{
   char *text;

   if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
      close(fd);
      return;
   }
   text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
   close(fd);
   if (text == MAP_FAILED)
      return;

   if (xkb_state)
      xkb_state_unref(xkb_state);
   if (keymap)
      xkb_keymap_unref(keymap);
   keymap = xkb_keymap_new_from_string(xkb, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
   munmap(text, size);
   xkb_state = keymap ? xkb_state_new(keymap) : NULL;
}



/* compose:
 *  The character that `key' types once the compose table has had it: the
 *  key's own where it takes part in no sequence, the sequence's once it is
 *  whole, none while one is under way or after one was cancelled.
 */
static unsigned int compose(uint32_t key, unsigned int character)
{
   xkb_keysym_t symbol;

   if (!compose_state)
      return character;
   symbol = xkb_state_key_get_one_sym(xkb_state, key + 8);
   if (xkb_compose_state_feed(compose_state, symbol) != XKB_COMPOSE_FEED_ACCEPTED)
      return character;
   switch (xkb_compose_state_get_status(compose_state)) {
      case XKB_COMPOSE_COMPOSING:
         return 0;
      case XKB_COMPOSE_COMPOSED:
         symbol = xkb_compose_state_get_one_sym(compose_state);
         xkb_compose_state_reset(compose_state);
         return xkb_keysym_to_utf32(symbol);
      case XKB_COMPOSE_CANCELLED:
         xkb_compose_state_reset(compose_state);
         return 0;
      case XKB_COMPOSE_NOTHING:
      default:
         return character;
   }
}



/* keyboard_enter:
 *  The window got the keyboard: the keys already down count as down (they
 *  type nothing, having been pressed elsewhere).
 */
static void keyboard_enter(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *surface,
                           struct wl_array *keys)
{
   uint32_t *key;

   if (compose_state)
      xkb_compose_state_reset(compose_state);
   if (!_wl_key_handler)
      return;
   wl_array_for_each(key, keys) {
      _wl_key_handler(-1, *key, 0);
   }
}



/* keyboard_leave:
 *  The window lost the keyboard: no key is held for it any longer.
 */
static void keyboard_leave(void *data, struct wl_keyboard *kb, uint32_t serial, struct wl_surface *surface)
{
   if (_wl_keyboard_left)
      _wl_keyboard_left();
}



/* keyboard_key:
 *  A key went down or up, with the character it types as the keymap says.
 */
static void keyboard_key(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state)
{
   int pressed = (state == WL_KEYBOARD_KEY_STATE_PRESSED);
   unsigned int character = 0;

   if (pressed && xkb_state)
      character = compose(key, xkb_state_key_get_utf32(xkb_state, key + 8));

   if (_wl_key_handler)
      _wl_key_handler(pressed, key, character);
}



/* keyboard_modifiers:
 *  The modifiers held and locked, as the library's shift flags: Mod1 is
 *  Alt, Mod4 the Windows keys and Mod5 AltGr, as the X11 driver has them.
 */
static void keyboard_modifiers(void *data, struct wl_keyboard *kb, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group)
{
   static AL_CONST struct {
      AL_CONST char *name;
      int flags;
   } names[] = {
      { XKB_MOD_NAME_SHIFT, KB_SHIFT_FLAG },
      { XKB_MOD_NAME_CTRL, KB_CTRL_FLAG },
      { XKB_MOD_NAME_ALT, KB_ALT_FLAG },
      { XKB_MOD_NAME_LOGO, KB_LWIN_FLAG | KB_RWIN_FLAG },
      { "Mod5", KB_MENU_FLAG },
      { XKB_MOD_NAME_CAPS, KB_CAPSLOCK_FLAG },
      { XKB_MOD_NAME_NUM, KB_NUMLOCK_FLAG },
   };
   int shifts = 0;
   size_t i;

   if (!xkb_state)
      return;
   xkb_state_update_mask(xkb_state, depressed, latched, locked, 0, 0, group);
   for (i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
      if (xkb_state_mod_name_is_active(xkb_state, names[i].name, XKB_STATE_MODS_EFFECTIVE) > 0)
         shifts |= names[i].flags;
   }
   if (_wl_modifiers_handler)
      _wl_modifiers_handler(shifts);
}



/* keyboard_repeat_info:
 *  The compositor repeats nothing itself: it says how the library is to
 *  repeat the keys, `rate' a second (0 for no repeat) after `delay' ms.
 */
static void keyboard_repeat_info(void *data, struct wl_keyboard *kb, int32_t rate, int32_t delay)
{
   repeat_rate = MAX(rate, 0);
   repeat_delay = MAX(delay, 0);
   if (_wl_repeat_handler)
      _wl_repeat_handler(repeat_delay, repeat_rate);
}

static AL_CONST struct wl_keyboard_listener keyboard_listener = {
   .keymap = keyboard_keymap,
   .enter = keyboard_enter,
   .leave = keyboard_leave,
   .key = keyboard_key,
   .modifiers = keyboard_modifiers,
   .repeat_info = keyboard_repeat_info,
};



/* show_cursor:
 *  The cursor over the window: none while the mouse driver runs, as the
 *  X11 driver hides its own, else the theme's arrow (XCURSOR_THEME and
 *  XCURSOR_SIZE say which, as for every Wayland program), as sharp as the
 *  window (at its scale, rounded up to a whole one): once the pointer has
 *  been given no cursor, only a cursor of the window's own brings one
 *  back.
 */
static void show_cursor(void)
{
   struct wl_cursor *arrow;
   struct wl_cursor_image *image;
   struct wl_buffer *buffer;
   AL_CONST char *size;
   int by_viewport, scale;

   if ((!pointer) || (!pointer_inside))
      return;
   if (cursor_hidden) {
      wl_pointer_set_cursor(pointer, pointer_serial, NULL, 0, 0);
      return;
   }
   scale = (_wl_window_scale(&by_viewport) + 119) / 120;
   if ((cursor_theme) && (scale != cursor_scale)) {
      wl_cursor_theme_destroy(cursor_theme);
      cursor_theme = NULL;
   }
   if (!cursor_theme) {
      size = getenv("XCURSOR_SIZE");
      cursor_scale = scale;
      cursor_theme = wl_cursor_theme_load(getenv("XCURSOR_THEME"),
                                          ((size && atoi(size) > 0) ? atoi(size) : 24) * scale, _wl_global("wl_shm"));
   }
   arrow = cursor_theme ? wl_cursor_theme_get_cursor(cursor_theme, "left_ptr") : NULL;
   if (!arrow)
      arrow = cursor_theme ? wl_cursor_theme_get_cursor(cursor_theme, "default") : NULL;
   if ((!arrow) || (arrow->image_count < 1))
      return;
   image = arrow->images[0];
   buffer = wl_cursor_image_get_buffer(image);
   if (!buffer)
      return;
   /* A theme without the size gives another: a buffer's scale must divide it. */
   if ((image->width % cursor_scale) || (image->height % cursor_scale))
      scale = 1;
   else
      scale = cursor_scale;
   if (!cursor_surface)
      cursor_surface = wl_compositor_create_surface(_wl_global("wl_compositor"));
   wl_pointer_set_cursor(pointer, pointer_serial, cursor_surface, image->hotspot_x / scale, image->hotspot_y / scale);
   if (wl_surface_get_version(cursor_surface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
      wl_surface_set_buffer_scale(cursor_surface, scale);
   wl_surface_attach(cursor_surface, buffer, 0, 0);
   wl_surface_damage_buffer(cursor_surface, 0, 0, image->width, image->height);
   wl_surface_commit(cursor_surface);
}



/* tell_pointer:
 *  Hands the pointer's state to the mouse driver.
 */
static void tell_pointer(void)
{
   if (_wl_pointer_handler)
      _wl_pointer_handler(pointer_x, pointer_y, pointer_buttons, pointer_wheel, pointer_hwheel);
}



/* pointer_enter:
 *  The pointer is over a surface of the program's: the window's own, or
 *  one of the frame's that libdecor draws, which handles its own events.
 */
static void pointer_enter(void *data, struct wl_pointer *ptr, uint32_t serial, struct wl_surface *surface,
                          wl_fixed_t x, wl_fixed_t y)
{
   pointer_serial = serial;
   pointer_inside = (surface != NULL) && (surface == _wl_window_surface());
   if (!pointer_inside)
      return;
   pointer_x = wl_fixed_to_int(x);
   pointer_y = wl_fixed_to_int(y);
   show_cursor();
   tell_pointer();
}

static void pointer_leave(void *data, struct wl_pointer *ptr, uint32_t serial, struct wl_surface *surface)
{
   pointer_inside = FALSE;
}

static void pointer_motion(void *data, struct wl_pointer *ptr, uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
   if (!pointer_inside)
      return;
   pointer_x = wl_fixed_to_int(x);
   pointer_y = wl_fixed_to_int(y);
   tell_pointer();
}



/* pointer_button:
 *  The left, right and middle buttons, as the library numbers them.
 */
static void pointer_button(void *data, struct wl_pointer *ptr, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state)
{
   int bit = (button == BTN_LEFT) ? 1 : (button == BTN_RIGHT) ? 2 : (button == BTN_MIDDLE) ? 4 : 0;

   /* A button let go over the frame, pressed over the window, still goes up. */
   if ((!pointer_inside) && (state == WL_POINTER_BUTTON_STATE_PRESSED))
      return;
   if (state == WL_POINTER_BUTTON_STATE_PRESSED)
      pointer_buttons |= bit;
   else
      pointer_buttons &= ~bit;
   tell_pointer();
}



/* pointer_axis:
 *  The wheel, a notch at a time (10 units of the compositor's), towards the
 *  user lowering mouse_z, as the X11 driver has it.
 */
static void pointer_axis(void *data, struct wl_pointer *ptr, uint32_t time, uint32_t axis, wl_fixed_t value)
{
   int notches = wl_fixed_to_int(value) / 10;

   if (!pointer_inside)
      return;
   if (notches == 0)
      notches = (value > 0) ? 1 : -1;
   if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
      pointer_wheel -= notches;
   else
      pointer_hwheel += notches;
   tell_pointer();
}

static void pointer_frame(void *data, struct wl_pointer *ptr)
{
}

static void pointer_axis_source(void *data, struct wl_pointer *ptr, uint32_t source)
{
}

static void pointer_axis_stop(void *data, struct wl_pointer *ptr, uint32_t time, uint32_t axis)
{
}

static void pointer_axis_discrete(void *data, struct wl_pointer *ptr, uint32_t axis, int32_t discrete)
{
}

/* The seat is bound at version 5 at most: the pointer's events of later versions never come. */
static AL_CONST struct wl_pointer_listener pointer_listener = {
   .enter = pointer_enter,
   .leave = pointer_leave,
   .motion = pointer_motion,
   .button = pointer_button,
   .axis = pointer_axis,
   .frame = pointer_frame,
   .axis_source = pointer_axis_source,
   .axis_stop = pointer_axis_stop,
   .axis_discrete = pointer_axis_discrete,
};



/* seat_capabilities:
 *  The seat's keyboard and pointer, taken as they come and let go as they go.
 */
static void seat_capabilities(void *data, struct wl_seat *s, uint32_t capabilities)
{
   if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && (!keyboard)) {
      keyboard = wl_seat_get_keyboard(s);
      wl_keyboard_add_listener(keyboard, &keyboard_listener, NULL);
   }
   else if ((!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) && (keyboard)) {
      release_keyboard();
      if (_wl_keyboard_left)
         _wl_keyboard_left();
   }

   if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && (!pointer)) {
      pointer = wl_seat_get_pointer(s);
      wl_pointer_add_listener(pointer, &pointer_listener, NULL);
   }
   else if ((!(capabilities & WL_SEAT_CAPABILITY_POINTER)) && (pointer)) {
      release_pointer();
   }
}

static void seat_name(void *data, struct wl_seat *s, AL_CONST char *name)
{
}

static AL_CONST struct wl_seat_listener seat_listener = {
   .capabilities = seat_capabilities,
   .name = seat_name,
};



/* compose_locale:
 *  The locale whose compose table is used: the first of LC_ALL, LC_CTYPE
 *  and LANG that is set, as xkbcommon's own programs take it, "C" if none.
 */
static AL_CONST char *compose_locale(void)
{
   static AL_CONST char *names[] = { "LC_ALL", "LC_CTYPE", "LANG" };
   AL_CONST char *value;
   size_t i;

   for (i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
      value = getenv(names[i]);
      if ((value) && (value[0]))
         return value;
   }
   return "C";
}



/* _wl_seat_added:
 *  The seat the connection bound.
 */
void _wl_seat_added(struct wl_seat *s)
{
   seat = s;
   if (!xkb) {
      xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
      /* No compose table (none for the locale, or none installed): keys type what they type alone. */
      compose_table = xkb ? xkb_compose_table_new_from_locale(xkb, compose_locale(), XKB_COMPOSE_COMPILE_NO_FLAGS)
                          : NULL;
      compose_state = compose_table ? xkb_compose_state_new(compose_table, XKB_COMPOSE_STATE_NO_FLAGS) : NULL;
   }
   wl_seat_add_listener(seat, &seat_listener, NULL);
}



/* _wl_seat_removed:
 *  The seat goes (the compositor took it away, or the connection closes):
 *  its keyboard and pointer go, and with the connection the keymap.
 */
void _wl_seat_removed(void)
{
   if (keyboard) {
      release_keyboard();
      if (_wl_keyboard_left)
         _wl_keyboard_left();
   }
   if (pointer)
      release_pointer();
   pointer_inside = FALSE;
   seat = NULL;
}



/* _wl_input_closed:
 *  The connection closes: what the seat's input was read with goes too.
 */
void _wl_input_closed(void)
{
   _wl_seat_removed();
   if (cursor_surface) {
      wl_surface_destroy(cursor_surface);
      cursor_surface = NULL;
   }
   if (cursor_theme) {
      wl_cursor_theme_destroy(cursor_theme);
      cursor_theme = NULL;
   }
   if (xkb_state) {
      xkb_state_unref(xkb_state);
      xkb_state = NULL;
   }
   if (keymap) {
      xkb_keymap_unref(keymap);
      keymap = NULL;
   }
   if (compose_state) {
      xkb_compose_state_unref(compose_state);
      compose_state = NULL;
   }
   if (compose_table) {
      xkb_compose_table_unref(compose_table);
      compose_table = NULL;
   }
   if (xkb) {
      xkb_context_unref(xkb);
      xkb = NULL;
   }
}



/* _wl_repeat:
 *  The key repeat the compositor asked for last (its defaults until it says).
 */
void _wl_repeat(int *delay_ms, int *rate)
{
   *delay_ms = repeat_delay;
   *rate = repeat_rate;
}



/* _wl_hide_cursor:
 *  The mouse driver runs (hide TRUE) or stops.
 */
void _wl_hide_cursor(int hide)
{
   _wl_lock();
   cursor_hidden = hide;
   show_cursor();
   _wl_unlock();
   _wl_wake();
}
