// A stand-in for the part of Allegro 4 that combsweep uses, for tests only.
// main.cpp compiles against it unchanged. Every call is recorded with its
// arguments, and a scenario (see stand_in.h) decides what the calls answer,
// when timer ticks arrive and when Escape goes down or up.
#pragma once

#include <cerrno>
#include <cstdlib>

// As on Unix, the library renames the program's main; the test harness calls it.
#define main combsweep_main
#define END_OF_MAIN()

struct BITMAP;
extern BITMAP* screen;
extern char allegro_error[];

#define GFX_AUTODETECT_WINDOWED 2
#define TIMERS_PER_SECOND 1193181L
#define BPS_TO_TIMER(x) (TIMERS_PER_SECOND / (long)(x))
#define KEY_ESC 59
#define KEY_MAX 127

int stand_in_allegro_init(int* errno_ptr, int (*atexit_ptr)(void (*)(void)));
#define allegro_init() stand_in_allegro_init(&errno, atexit)

int desktop_color_depth();
void set_color_depth(int depth);
int set_gfx_mode(int card, int w, int h, int v_w, int v_h);
void allegro_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
int install_timer();
int install_keyboard();
int install_mouse();
int install_int_ex(void (*proc)(), long period);
void clear_keybuf();
void putpixel(BITMAP* bitmap, int x, int y, int color);

// The key state array. Reading an entry is how the program tests a key, so
// the stand-in sees every test and can act on it, as the scenario says.
struct key_state_array {
    char operator[](int index) const;
};
extern const key_state_array key;
