/*
 *      The smallest Allegro program on the browser port, built as combsweep
 *      is (the same runtime, the same one colour depth): the library's own
 *      floor for the size of a page. It opens the window, draws one pixel
 *      and waits for Escape.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

#include <allegro.h>

int main(void)
{
   allegro_init();
   set_color_depth(32);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0) != 0)
      return 1;
   install_keyboard();
   putpixel(screen, 639, 1, 10);
   while (!key[KEY_ESC])
      rest(1);
   return 0;
}
END_OF_MAIN()
