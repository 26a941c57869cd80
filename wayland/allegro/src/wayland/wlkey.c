/*
 *      Allegro 4 on Wayland: the keyboard driver.
 *
 *      Keys reach the library's key state on the connection's thread as the
 *      compositor sends them (wlinput.c): by the physical key (its evdev
 *      code, which every Wayland compositor sends), with the character the
 *      keymap says it types. As the X11 driver has it, a modifier key types
 *      nothing and goes into no key buffer, a key with Alt held gives its
 *      scancode alone, and AltGr (Mod5) is not Alt: the character it makes is
 *      typed. Wayland repeats no key; the library does, at the rate and after
 *      the delay the compositor asks for. A key already down as the window
 *      gets the keyboard counts as down, typing nothing. When the window
 *      loses the keyboard, no key is held for it any longer.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int wl_key_init(void);
static void wl_key_exit(void);


KEYBOARD_DRIVER keyboard_wayland =
{
   KEYBOARD_WAYLAND,
   empty_string,
   empty_string,
   "Wayland keyboard",
   TRUE,  /* autorepeat: the library repeats the keys, as the compositor repeats nothing */
   wl_key_init,
   wl_key_exit,
   NULL, /* poll */
   NULL, /* set_leds */
   NULL, /* set_rate */
   NULL, /* wait_for_input */
   NULL, /* stop_waiting_for_input */
   NULL, /* scancode_to_ascii */
   NULL  /* scancode_to_name */
};


/* The library's scancode of each evdev key code (linux/input-event-codes.h,
 * whose names are those of the comments), 0 for a key it has none for.
 */
static AL_CONST unsigned char scancodes[] = {
   /*   0 */ 0, KEY_ESC, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6,
   /*   8 */ KEY_7, KEY_8, KEY_9, KEY_0, KEY_MINUS, KEY_EQUALS, KEY_BACKSPACE, KEY_TAB,
   /*  16 */ KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I,
   /*  24 */ KEY_O, KEY_P, KEY_OPENBRACE, KEY_CLOSEBRACE, KEY_ENTER, KEY_LCONTROL, KEY_A, KEY_S,
   /*  32 */ KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_COLON,
   /*  40 */ KEY_QUOTE, KEY_TILDE, KEY_LSHIFT, KEY_BACKSLASH, KEY_Z, KEY_X, KEY_C, KEY_V,
   /*  48 */ KEY_B, KEY_N, KEY_M, KEY_COMMA, KEY_STOP, KEY_SLASH, KEY_RSHIFT, KEY_ASTERISK,
   /*  56 */ KEY_ALT, KEY_SPACE, KEY_CAPSLOCK, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,
   /*  64 */ KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_NUMLOCK, KEY_SCRLOCK, KEY_7_PAD,
   /*  72 */ KEY_8_PAD, KEY_9_PAD, KEY_MINUS_PAD, KEY_4_PAD, KEY_5_PAD, KEY_6_PAD, KEY_PLUS_PAD, KEY_1_PAD,
   /*  80 */ KEY_2_PAD, KEY_3_PAD, KEY_0_PAD, KEY_DEL_PAD, 0, 0, KEY_BACKSLASH2, KEY_F11,
   /*  88 */ KEY_F12, KEY_ABNT_C1, 0, 0, KEY_CONVERT, KEY_KANA, KEY_NOCONVERT, 0,
   /*  96 */ KEY_ENTER_PAD, KEY_RCONTROL, KEY_SLASH_PAD, KEY_PRTSCR, KEY_ALTGR, 0, KEY_HOME, KEY_UP,
   /* 104 */ KEY_PGUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN, KEY_PGDN, KEY_INSERT, KEY_DEL,
   /* 112 */ 0, 0, 0, 0, 0, KEY_EQUALS_PAD, 0, KEY_PAUSE,
   /* 120 */ 0, 0, 0, 0, KEY_YEN, KEY_LWIN, KEY_RWIN, KEY_MENU,
};

#define EVDEV_KEYS   (int)(sizeof(scancodes) / sizeof(scancodes[0]))



/* on_key:
 *  A key went down (`pressed' 1) or up (0), typing `character' as the keymap
 *  says, or was down already as the window got the keyboard (-1).
 */
static void on_key(int pressed, unsigned int code, unsigned int character)
{
   int scancode = (code < (unsigned int)EVDEV_KEYS) ? scancodes[code] : 0;
   int typed;

   if (!scancode)
      return;

   if (pressed == 0) {
      _handle_key_release(scancode);
      return;
   }
   if ((pressed < 0) && (!key[scancode])) {
      _handle_key_press(-1, scancode);
      return;
   }

   if (scancode >= KEY_MODIFIERS)
      typed = -1;
   else if ((_key_shifts & KB_ALT_FLAG) && !(_key_shifts & KB_MENU_FLAG))
      typed = 0;
   else
      typed = (int)character;

   _handle_key_press(typed, scancode);
}



/* on_modifiers:
 *  The modifiers held and locked, as the keymap has them now.
 */
static void on_modifiers(int shifts)
{
   _key_shifts = shifts;
}



/* on_left:
 *  The window lost the keyboard: every key it held goes up.
 */
static void on_left(void)
{
   int scancode;

   for (scancode = 1; scancode < KEY_MAX; scancode++) {
      if (key[scancode])
         _handle_key_release(scancode);
   }
   _key_shifts &= KB_CAPSLOCK_FLAG | KB_NUMLOCK_FLAG | KB_SCROLOCK_FLAG;
}



/* on_repeat:
 *  The key repeat that the compositor asks for: `rate' a second (0 for
 *  none) after `delay_ms'.
 */
static void on_repeat(int delay_ms, int rate)
{
   if (rate > 0)
      set_keyboard_rate(MAX(delay_ms, 1), MAX(1000 / rate, 1));
   else
      set_keyboard_rate(0, 0);
}



/* wl_key_init:
 *  Takes the seat's keys, repeated as the compositor asks.
 */
static int wl_key_init(void)
{
   int delay_ms, rate;

   _wl_lock();
   _wl_modifiers_handler = on_modifiers;
   _wl_keyboard_left = on_left;
   _wl_key_handler = on_key;
   _wl_repeat_handler = on_repeat;
   _wl_repeat(&delay_ms, &rate);
   _wl_unlock();
   on_repeat(delay_ms, rate);
   return 0;
}



/* wl_key_exit:
 *  Lets them go.
 */
static void wl_key_exit(void)
{
   _wl_lock();
   _wl_key_handler = NULL;
   _wl_modifiers_handler = NULL;
   _wl_keyboard_left = NULL;
   _wl_repeat_handler = NULL;
   _wl_unlock();
}
