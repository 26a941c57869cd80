/*
 *      What the browser port gives an Allegro 4 program beyond what combsweep
 *      uses: a program of the web tests' own (tests/web/port_test.cjs), built
 *      with the port as any program is, that reports on its standard output,
 *      a line at a time, what the library tells it. The test drives it from
 *      the page and reads the lines.
 *
 *        first tick after MS ms    install_int()'s first tick, of a period
 *                                  of PERIOD_MS, came MS ms after the call
 *        again after MS ms         the same, installed again after a rest
 *                                  of REST_MS, the timer thread's last
 *                                  tick long past
 *        rested MS ms              rest(REST_MS) took MS ms
 *        window at N bits          the screen's colour depth, as it is open
 *        ready                     the window is open (its top left corner
 *                                  drawn white, and across it below that
 *                                  blocks of red, green, blue and white,
 *                                  each 160 pixels wide, from y 40 to 79)
 *                                  and the input installed
 *        key NAME down|up          a key's state in key[] changed
 *        shifts FLAG ...|none      key_shifts changed: SHIFT, CTRL, ALT,
 *                                  WIN, MENU (AltGr), CAPS, NUM, SCROLL
 *        typed U+XXXX NAME         readkey's character and scancode
 *        drew in MS ms             a pixel drawn (asked for with D), which
 *                                  took MS ms: a hold-up of the page's
 *                                  stops the program there
 *        mouse at X Y              mouse_x and mouse_y changed
 *        mouse buttons B           mouse_b changed
 *        mouse wheel Z             mouse_z changed
 *        message closed            the message box (asked for with M) was closed
 *        scrolled to X Y           scroll_screen(X, Y) (asked for with S:
 *                                  to the virtual screen's other corner)
 *                                  has returned
 *        asked to scroll to X Y: R request_scroll(X, Y) (asked for with T:
 *                                  back to 0 0) said R
 *        shown after N polls       poll_scroll() then said 0, after N
 *                                  times non-zero
 *        triple buffering T        enable_triple_buffer() said 0 (T 1)
 *                                  or not (T 0), with a virtual screen
 *
 *      Its first argument, if it is given, is the colour depth of its window
 *      (8, 15, 16, 24 or 32, 32 by default): it lists them all, as a program
 *      that draws in them does; at 8 bits its colours are in a palette of
 *      its own. A second, "virtual", gives it a virtual screen of 1280x960,
 *      whose other corner, (640, 480) to (1279, 959), has the same blocks
 *      in the other order (white, blue, green, red). X ends it with exit(3), Escape by returning 0 from main. A
 *      window that cannot be opened is said in the library's message box,
 *      and ends it with 1.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <allegro.h>

BEGIN_COLOR_DEPTH_LIST
   COLOR_DEPTH_8
   COLOR_DEPTH_15
   COLOR_DEPTH_16
   COLOR_DEPTH_24
   COLOR_DEPTH_32
END_COLOR_DEPTH_LIST

/* What the message box says: the library shows it as it is, with characters beyond ASCII. */
#define MESSAGE "A message from the port's test program: é, ß, ✓ and <b>no markup</b>."

#define PERIOD_MS 5
#define REST_MS 100

/* ms on a clock that only goes on. */
static double now_ms(void)
{
   struct timespec t;
   clock_gettime(CLOCK_MONOTONIC, &t);
   return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* When the first tick of the timer came, 0 before it. */
static volatile double first_tick = 0;

static void tick(void)
{
   if (first_tick == 0)
      first_tick = now_ms();
}

/* The shift flags as the lines name them. */
static const struct {
   int flag;
   const char *name;
} shift_names[] = {
   { KB_SHIFT_FLAG, "SHIFT" }, { KB_CTRL_FLAG, "CTRL" }, { KB_ALT_FLAG, "ALT" }, { KB_LWIN_FLAG, "WIN" },
   { KB_MENU_FLAG, "MENU" }, { KB_CAPSLOCK_FLAG, "CAPS" }, { KB_NUMLOCK_FLAG, "NUM" },
   { KB_SCROLOCK_FLAG, "SCROLL" },
};

int main(int argc, char *argv[])
{
   int depth = (argc > 1) ? atoi(argv[1]) : 32;
   int virtual_screen = (argc > 2) && (strcmp(argv[2], "virtual") == 0);
   int asked, polls;
   PALETTE palette;
   char was_down[KEY_MAX] = {0};
   int x = -1, y = -1, buttons = 0, wheel = 0, shifts = 0;
   int scancode, character, k;
   double installed, from;

   allegro_init();
   install_timer();
   installed = now_ms();
   install_int(tick, PERIOD_MS);
   from = now_ms();
   rest(REST_MS);
   printf("rested %.0f ms\n", now_ms() - from);
   while (first_tick == 0)
      rest(1);
   printf("first tick after %.0f ms\n", first_tick - installed);
   remove_int(tick);
   /* Again once the timer thread has had no timer for a while: the time
    * since its last tick is not the new timer's.
    */
   rest(REST_MS);
   first_tick = 0;
   installed = now_ms();
   install_int(tick, PERIOD_MS);
   while (first_tick == 0)
      rest(1);
   printf("again after %.0f ms\n", first_tick - installed);
   remove_int(tick);

   install_keyboard();
   install_mouse();
   set_color_depth(depth);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, virtual_screen ? 1280 : 0, virtual_screen ? 960 : 0) != 0) {
      allegro_message("%s", allegro_error);
      return 1;
   }
   if (depth == 8) {
      memset(palette, 0, sizeof(palette));
      palette[1].r = 63;
      palette[2].g = 63;
      palette[3].b = 63;
      palette[4].r = palette[4].g = palette[4].b = 63;
      set_palette(palette);
   }
   rectfill(screen, 0, 0, 9, 9, makecol(255, 255, 255));
   rectfill(screen, 0, 40, 159, 79, makecol(255, 0, 0));
   rectfill(screen, 160, 40, 319, 79, makecol(0, 255, 0));
   rectfill(screen, 320, 40, 479, 79, makecol(0, 0, 255));
   rectfill(screen, 480, 40, 639, 79, makecol(255, 255, 255));
   if (virtual_screen) {
      rectfill(screen, 640, 520, 799, 559, makecol(255, 255, 255));
      rectfill(screen, 800, 520, 959, 559, makecol(0, 0, 255));
      rectfill(screen, 960, 520, 1119, 559, makecol(0, 255, 0));
      rectfill(screen, 1120, 520, 1279, 559, makecol(255, 0, 0));
      printf("triple buffering %d\n", enable_triple_buffer() == 0);
   }
   set_uformat(U_UTF8);
   printf("window at %d bits\n", bitmap_color_depth(screen));
   printf("ready\n");

   while (!key[KEY_ESC]) {
      for (k = 1; k < KEY_MAX; k++) {
         if ((key[k] != 0) != was_down[k]) {
            was_down[k] = (key[k] != 0);
            printf("key %s %s\n", scancode_to_name(k), was_down[k] ? "down" : "up");
         }
      }
      while (keypressed()) {
         character = ureadkey(&scancode);
         printf("typed U+%04X %s\n", character, scancode_to_name(scancode));
         if (scancode == KEY_D) {
            from = now_ms();
            putpixel(screen, 20, 20, makecol(255, 255, 255));
            printf("drew in %.0f ms\n", now_ms() - from);
         }
         else if (scancode == KEY_M) {
            allegro_message("%s", MESSAGE);
            printf("message closed\n");
         }
         else if (scancode == KEY_S) {
            scroll_screen(640, 480);
            printf("scrolled to 640 480\n");
         }
         else if (scancode == KEY_T) {
            asked = request_scroll(0, 0);
            for (polls = 0; poll_scroll(); polls++)
               rest(1);
            printf("asked to scroll to 0 0: %d\n", asked);
            printf("shown after %d polls\n", polls);
         }
         else if (scancode == KEY_X) {
            exit(3);
         }
      }
      if (key_shifts != shifts) {
         shifts = key_shifts;
         printf("shifts");
         for (k = 0; k < (int)(sizeof(shift_names) / sizeof(shift_names[0])); k++) {
            if (shifts & shift_names[k].flag)
               printf(" %s", shift_names[k].name);
         }
         printf("%s\n", shifts ? "" : " none");
      }
      if ((mouse_x != x) || (mouse_y != y)) {
         x = mouse_x;
         y = mouse_y;
         printf("mouse at %d %d\n", x, y);
      }
      if (mouse_b != buttons) {
         buttons = mouse_b;
         printf("mouse buttons %d\n", buttons);
      }
      if (mouse_z != wheel) {
         wheel = mouse_z;
         printf("mouse wheel %d\n", wheel);
      }
      rest(1);
   }

   return 0;
}
END_OF_MAIN()
