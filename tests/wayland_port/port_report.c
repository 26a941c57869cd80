/*
 *      What the Wayland port gives an Allegro 4 program beyond what combsweep
 *      uses: a program of the tests' own (tests/wayland_port_test.cpp), built
 *      with the library as combsweep is, that draws four blocks of colour and
 *      reports on its standard output, a line at a time, what the library
 *      tells it. The test drives it in a Wayland session and reads the lines.
 *
 *        port_report [DEPTH [ascii | virtual | fullscreen]]
 *
 *      DEPTH is the colour depth of its 640x480 window (8, 15, 16, 24 or 32;
 *      32 by default); with `ascii' the library's strings are ASCII
 *      (set_uformat). Across the top quarter of the window, from the left:
 *      red, green, blue and white, each 160 pixels wide, made with makecol()
 *      (at 8 bits from a palette of the program's own). With `fullscreen'
 *      the mode is a full screen of 640x480 (GFX_AUTODETECT_FULLSCREEN),
 *      which the compositor sizes. With `virtual' the screen is a virtual
 *      one of 1280x960, of which the window shows 640x480: the view to the
 *      right of the first has the blocks the other way round (white, blue,
 *      green, red), and so does the one below it, the second page.
 *
 *        ready                  the window is open and drawn, the keyboard in
 *        key NAME down|up       a key's state in key[] changed
 *        typed U+XXXX NAME      readkey's character and scancode
 *        message shown          the message box (asked for with M) was shown:
 *                               a message of 4095 characters, the most that
 *                               allegro_message() makes
 *        scrolled               scroll_screen(640, 0) returned (asked for with S)
 *        scroll shown           request_scroll(0, 0), then poll_scroll() until
 *                               it was shown (T): triple buffering
 *        flipped                two pages made with create_video_bitmap(), and
 *                               the second shown with show_video_bitmap() (P)
 *        mouse X Y              mouse_x and mouse_y changed
 *
 *      Escape ends it by returning 0 from main. A window that cannot be
 *      opened is said in the library's message box, and ends it with 1.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <allegro.h>

#define WIDTH 640
#define HEIGHT 480
#define LONGEST_MESSAGE 4095

/* The four blocks across the top of the view at (x, y) of `bmp', the other way round if `reversed'. */
static void draw_blocks(BITMAP *bmp, int x, int y, AL_CONST int *colours, int reversed)
{
   int k;

   for (k = 0; k < 4; k++)
      rectfill(bmp, x + k * WIDTH / 4, y, x + (k + 1) * WIDTH / 4 - 1, y + HEIGHT / 4 - 1,
               colours[reversed ? 3 - k : k]);
}

int main(int argc, char *argv[])
{
   char was_down[KEY_MAX] = {0};
   static char message[LONGEST_MESSAGE + 1];
   int depth = (argc > 1) ? atoi(argv[1]) : 32;
   AL_CONST char *mode = (argc > 2) ? argv[2] : "";
   int virtual_screen = (strcmp(mode, "virtual") == 0);
   int colours[4], scancode, character, k, last_x = -1, last_y = -1;
   BITMAP *page1, *page2;
   PALETTE palette;

   if (strcmp(mode, "ascii") == 0)
      set_uformat(U_ASCII);
   allegro_init();
   install_timer();
   install_keyboard();
   install_mouse();
   set_color_depth(depth);
   if (set_gfx_mode(strcmp(mode, "fullscreen") == 0 ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED, WIDTH,
                    HEIGHT, virtual_screen ? 2 * WIDTH : 0, virtual_screen ? 2 * HEIGHT : 0) != 0) {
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
   colours[0] = makecol(255, 0, 0);
   colours[1] = makecol(0, 255, 0);
   colours[2] = makecol(0, 0, 255);
   colours[3] = makecol(255, 255, 255);
   draw_blocks(screen, 0, 0, colours, FALSE);
   if (virtual_screen) {
      draw_blocks(screen, WIDTH, 0, colours, TRUE);
      draw_blocks(screen, 0, HEIGHT, colours, TRUE);
   }
   printf("ready\n");
   fflush(stdout);

   while (!key[KEY_ESC]) {
      if ((mouse_x != last_x) || (mouse_y != last_y)) {
         last_x = mouse_x;
         last_y = mouse_y;
         printf("mouse %d %d\n", last_x, last_y);
      }
      for (k = 1; k < KEY_MAX; k++) {
         if ((key[k] != 0) != was_down[k]) {
            was_down[k] = (key[k] != 0);
            printf("key %s %s\n", scancode_to_name(k), was_down[k] ? "down" : "up");
         }
      }
      while (keypressed()) {
         character = ureadkey(&scancode);
         printf("typed U+%04X %s\n", character, scancode_to_name(scancode));
         if (scancode == KEY_M) {
            memset(message, 'x', LONGEST_MESSAGE);
            allegro_message("%s", message);
            printf("message shown\n");
         }
         else if (scancode == KEY_S) {
            scroll_screen(WIDTH, 0);
            printf("scrolled\n");
         }
         else if (scancode == KEY_T) {
            enable_triple_buffer();
            if (request_scroll(0, 0) == 0) {
               while (poll_scroll())
                  rest(1);
               printf("scroll shown\n");
            }
         }
         else if (scancode == KEY_P) {
            page1 = create_video_bitmap(WIDTH, HEIGHT);
            page2 = create_video_bitmap(WIDTH, HEIGHT);
            if ((page1) && (page2) && (show_video_bitmap(page2) == 0))
               printf("flipped\n");
         }
      }
      fflush(stdout);
      rest(1);
   }

   return 0;
}
END_OF_MAIN()
