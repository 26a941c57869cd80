/*
 *      combsweep in the browser draws on the port's screen alone, which is
 *      32-bit: its link lists that one colour depth, as the library lets a
 *      program do, so that the drawing code of the others (the 8-bit one of
 *      the library's default list among them) is left out of the page's
 *      download. main.cpp is the same on every platform; this list is the
 *      browser build's.
 *
 *      By the combsweep authors. See the LICENSE file of combsweep.
 */

#include <allegro.h>

BEGIN_COLOR_DEPTH_LIST
   COLOR_DEPTH_32
END_COLOR_DEPTH_LIST
