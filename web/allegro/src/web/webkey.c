/*
 *      Allegro 4 in a web browser: the keyboard driver.
 *
 *      Keys pressed on the page reach the library's key state on the page's
 *      own thread, as they happen, by the physical key (the DOM `code'),
 *      with the character it types; so do the keys of the page's own, any
 *      element marked `data-allegro-key', pressed by pointer, touch or its
 *      own activation (see webkey.js). The shift flags are as each key
 *      leaves them, from the page's modifiers and locks (Shift, Ctrl, Alt,
 *      Meta as the Windows keys, AltGraph as the X11 driver's Mod5, Caps,
 *      Num and Scroll Lock). The browser repeats held keys
 *      itself. Keys typed into the page's controls and dialogs stay theirs.
 *      Keys that would scroll the page do only their work here; every other
 *      key (Tab among them, which moves the focus), and any key with Ctrl,
 *      Alt or Meta held, keeps its meaning to the browser as well. Leaving
 *      the page holds Escape down for good: a program is ended as the user
 *      would end it, where the browser would leave its busy loop running.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */


#include <stdlib.h>
#include <string.h>

#include "allegro.h"
#include "allegro/internal/aintern.h"
#include "allegro/platform/aintunix.h"


static int web_key_init(void);
static void web_key_exit(void);


KEYBOARD_DRIVER keyboard_web =
{
   KEYBOARD_WEB,
   empty_string,
   empty_string,
   "Web browser keyboard",
   FALSE, /* autorepeat: the browser's own */
   web_key_init,
   web_key_exit,
   NULL, /* poll */
   NULL, /* set_leds */
   NULL, /* set_rate */
   NULL, /* wait_for_input */
   NULL, /* stop_waiting_for_input */
   NULL, /* scancode_to_ascii */
   NULL  /* scancode_to_name */
};


/* The keys that are not a letter, a digit or a function key, by DOM code. */
static AL_CONST struct {
   AL_CONST char *code;
   int scancode;
   int keeps_default;   /* FALSE for keys that would scroll the page */
} named_keys[] = {
   { "Escape", KEY_ESC, TRUE },            { "Backquote", KEY_TILDE, TRUE },
   { "Minus", KEY_MINUS, TRUE },           { "Equal", KEY_EQUALS, TRUE },
   { "Backspace", KEY_BACKSPACE, FALSE },  { "Tab", KEY_TAB, TRUE },
   { "BracketLeft", KEY_OPENBRACE, TRUE }, { "BracketRight", KEY_CLOSEBRACE, TRUE },
   { "Enter", KEY_ENTER, TRUE },           { "Semicolon", KEY_COLON, TRUE },
   { "Quote", KEY_QUOTE, TRUE },           { "Backslash", KEY_BACKSLASH, TRUE },
   { "IntlBackslash", KEY_BACKSLASH2, TRUE }, { "Comma", KEY_COMMA, TRUE },
   { "Period", KEY_STOP, TRUE },           { "Slash", KEY_SLASH, TRUE },
   { "Space", KEY_SPACE, FALSE },          { "Insert", KEY_INSERT, TRUE },
   { "Delete", KEY_DEL, TRUE },            { "Home", KEY_HOME, FALSE },
   { "End", KEY_END, FALSE },              { "PageUp", KEY_PGUP, FALSE },
   { "PageDown", KEY_PGDN, FALSE },        { "ArrowLeft", KEY_LEFT, FALSE },
   { "ArrowRight", KEY_RIGHT, FALSE },     { "ArrowUp", KEY_UP, FALSE },
   { "ArrowDown", KEY_DOWN, FALSE },       { "NumpadDivide", KEY_SLASH_PAD, TRUE },
   { "NumpadMultiply", KEY_ASTERISK, TRUE }, { "NumpadSubtract", KEY_MINUS_PAD, TRUE },
   { "NumpadAdd", KEY_PLUS_PAD, TRUE },    { "NumpadDecimal", KEY_DEL_PAD, TRUE },
   { "NumpadEnter", KEY_ENTER_PAD, TRUE }, { "NumpadEqual", KEY_EQUALS_PAD, TRUE },
   { "PrintScreen", KEY_PRTSCR, TRUE },    { "Pause", KEY_PAUSE, TRUE },
   { "IntlRo", KEY_ABNT_C1, TRUE },        { "IntlYen", KEY_YEN, TRUE },
   { "KanaMode", KEY_KANA, TRUE },         { "Convert", KEY_CONVERT, TRUE },
   { "NonConvert", KEY_NOCONVERT, TRUE },  { "ShiftLeft", KEY_LSHIFT, TRUE },
   { "ShiftRight", KEY_RSHIFT, TRUE },     { "ControlLeft", KEY_LCONTROL, TRUE },
   { "ControlRight", KEY_RCONTROL, TRUE }, { "AltLeft", KEY_ALT, TRUE },
   { "AltRight", KEY_ALTGR, TRUE },        { "MetaLeft", KEY_LWIN, TRUE },
   { "MetaRight", KEY_RWIN, TRUE },        { "ContextMenu", KEY_MENU, TRUE },
   { "ScrollLock", KEY_SCRLOCK, TRUE },    { "NumLock", KEY_NUMLOCK, TRUE },
   { "CapsLock", KEY_CAPSLOCK, TRUE },
};



/* scancode_of:
 *  The library's scancode for the DOM `code' of a key, 0 if it has none;
 *  `*keeps_default' tells whether the browser may still act on the key.
 */
static int scancode_of(AL_CONST char *code, int *keeps_default)
{
   size_t i;
   int n;

   *keeps_default = TRUE;

   if ((strncmp(code, "Key", 3) == 0) && (code[3] >= 'A') && (code[3] <= 'Z') && (!code[4]))
      return KEY_A + code[3] - 'A';

   if ((strncmp(code, "Digit", 5) == 0) && (code[5] >= '0') && (code[5] <= '9') && (!code[6]))
      return KEY_0 + code[5] - '0';

   if ((strncmp(code, "Numpad", 6) == 0) && (code[6] >= '0') && (code[6] <= '9') && (!code[7]))
      return KEY_0_PAD + code[6] - '0';

   if ((code[0] == 'F') && (code[1] >= '1') && (code[1] <= '9')) {
      n = atoi(code + 1);
      if ((n >= 1) && (n <= 12))
         return KEY_F1 + n - 1;
   }

   for (i = 0; i < sizeof(named_keys) / sizeof(named_keys[0]); i++) {
      if (strcmp(code, named_keys[i].code) == 0) {
         *keeps_default = named_keys[i].keeps_default;
         return named_keys[i].scancode;
      }
   }

   return 0;
}



/* character_of:
 *  The character that a key press types: the one the page says it types,
 *  the control code of the few named keys that have one, and Ctrl with a
 *  letter as the letter's control code; 0 for keys that type nothing, and
 *  for a key with Alt held that types its own character (the library then
 *  expects the scancode alone, as its X11 and Windows drivers give it). A
 *  character that AltGraph, or Option on a Mac, makes of a key is typed, as
 *  the X11 driver types it (AltGraph there is not Alt). A modifier key types
 *  nothing and goes into no key buffer: -1, as there.
 */
static int character_of(int character, int modifiers, int scancode)
{
   /* AltGraph comes as Ctrl and Alt together on Windows: neither is held. */
   int alt = (modifiers & WEB_KEY_ALT) && !(modifiers & WEB_KEY_ALTGR);
   int ctrl = (modifiers & WEB_KEY_CTRL) && !(modifiers & WEB_KEY_ALTGR);

   if (scancode >= KEY_MODIFIERS)
      return -1;

   if (alt && !(modifiers & WEB_KEY_ALTERED))
      return 0;

   if (ctrl && (scancode >= KEY_A) && (scancode <= KEY_Z))
      return 1 + scancode - KEY_A;

   switch (scancode) {
      case KEY_ESC:       return 27;
      case KEY_BACKSPACE: return 8;
      case KEY_TAB:       return 9;
      case KEY_ENTER:
      case KEY_ENTER_PAD: return 13;
      case KEY_DEL:       return 127;
   }

   return character;
}



/* shifts_of:
 *  The library's shift flags for the modifiers held and the locks on, as the
 *  X11 driver has them: AltGraph (Mod5 there) is the menu flag, and neither
 *  Ctrl nor Alt, which Windows sends it as.
 */
static int shifts_of(int modifiers)
{
   int altgr = modifiers & WEB_KEY_ALTGR;
   int shifts = 0;

   if (modifiers & WEB_KEY_SHIFT)
      shifts |= KB_SHIFT_FLAG;
   if ((modifiers & WEB_KEY_CTRL) && !altgr)
      shifts |= KB_CTRL_FLAG;
   if ((modifiers & WEB_KEY_ALT) && !altgr)
      shifts |= KB_ALT_FLAG;
   if (modifiers & WEB_KEY_META)
      shifts |= KB_LWIN_FLAG | KB_RWIN_FLAG;
   if (altgr)
      shifts |= KB_MENU_FLAG;
   if (modifiers & WEB_KEY_CAPSLOCK)
      shifts |= KB_CAPSLOCK_FLAG;
   if (modifiers & WEB_KEY_NUMLOCK)
      shifts |= KB_NUMLOCK_FLAG;
   if (modifiers & WEB_KEY_SCROLLOCK)
      shifts |= KB_SCROLOCK_FLAG;
   return shifts;
}



/* on_key:
 *  Runs on the page's thread for every key of the program's going down or
 *  up, the shift flags set as the key leaves them; TRUE if the browser
 *  should not act on it as well.
 */
static int on_key(int down, AL_CONST char *code, int character, int modifiers)
{
   int keeps_default;
   int scancode = scancode_of(code, &keeps_default);

   if (!(modifiers & WEB_KEY_PAGE))
      _key_shifts = shifts_of(modifiers);

   if (!scancode)
      return FALSE;

   if (down)
      _handle_key_press(character_of(character, modifiers, scancode), scancode);
   else
      _handle_key_release(scancode);

   return (!keeps_default) && (!(modifiers & (WEB_KEY_CTRL | WEB_KEY_ALT | WEB_KEY_META)));
}



/* on_blur:
 *  The page lost the focus: no key it held is down any longer.
 */
static void on_blur(void)
{
   int scancode;

   for (scancode = 1; scancode < KEY_MAX; scancode++) {
      if (key[scancode])
         _handle_key_release(scancode);
   }
   _key_shifts &= KB_CAPSLOCK_FLAG | KB_NUMLOCK_FLAG | KB_SCROLOCK_FLAG;
}



/* web_key_init:
 *  Listens for the page's keys.
 */
static int web_key_init(void)
{
   return _web_keyboard_listen(on_key, on_blur);
}



/* web_key_exit:
 *  Stops listening; the page's own keys are turned off with it.
 */
static void web_key_exit(void)
{
   _web_keyboard_listen(NULL, NULL);
}
