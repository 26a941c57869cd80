// combsweep: two mirrored combs of eleven dots sweep down a 640x480 window.
//
// A timer ticks 100 times a second and counts its ticks in `speed`. The main
// loop consumes one tick at a time, and every tick draws one row of the left
// comb and one row of the right comb, each a row lower and a column further in
// than the last, so the dots trace 45-degree diagonals while their pixel value
// rises by ten per row. Because the loop counts ticks rather than frames, the
// sweep runs at the same pace on any machine: after a delay it catches up by
// replaying the missed ticks back to back. A tick that finds exactly 10 ticks
// waiting skips its left comb, and one that finds exactly 20 its right comb.
//
// When the last row is drawn the picture stands until Escape is pressed.
// Exit status: 0 after Escape, -1 (255) when the graphics cannot be started.

#include <allegro.h>

#include <atomic>
#include <cstdlib>

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int fallback_depth = 32;  // bits per pixel when the desktop's depth is unknown
constexpr int ticks_per_second = 100;
constexpr int dots_per_comb = 11;
constexpr int dot_spacing = 20;
constexpr int value_step = 10;
constexpr int left_skip_backlog = 10;
constexpr int right_skip_backlog = 20;

// Said when the library fails without an error text of its own.
constexpr const char* no_system_text = "combsweep: the graphics system could not be started.\n";

// Ticks counted by the timer and not yet drawn; shared with the timer thread.
std::atomic<int> speed{0};

// Timer callback: counts one tick, and does nothing else.
void increment_speed() {
    ++speed;
}

// Shows the library's error text in its message box, as data, and ends the process with -1.
[[noreturn]] void fail() {
    allegro_message("%s", allegro_error[0] != '\0' ? allegro_error : no_system_text);
    exit(-1);
}

// Brings up the library, the window at the desktop's depth, the timer, keyboard and mouse.
void init() {
    if (allegro_init() != 0) {
        fail();
    }

    int depth = desktop_color_depth();
    if (depth == 0) {
        depth = fallback_depth;
    }
    set_color_depth(depth);

    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, screen_width, screen_height, 0, 0) != 0) {
        fail();
    }

    install_timer();
    install_keyboard();
    install_mouse();
}

// Runs after the loop: drops any keypress still queued from the run.
void deinit() {
    clear_keybuf();
}

// Moves one drawing phase on: a column to the right and a row down, each up to its edge.
void advance(int& x, int& y, int& value) {
    if (x < screen_width) {
        ++x;
    }
    if (y < screen_height) {
        ++y;
        value += value_step;
    }
}

// Plots the comb whose first dot is at column `first` and whose dots are `step` apart.
void plot_comb(int first, int step, int y, int value) {
    for (int k = 0; k < dots_per_comb; ++k) {
        putpixel(screen, first + step * k, y, value);
    }
}

// Starts up, sweeps at the timer's pace until Escape, and shuts down.
int main() {
    init();
    install_int_ex(increment_speed, BPS_TO_TIMER(ticks_per_second));

    int x = 0;      // column of the next phase, up to screen_width
    int y = 0;      // row of the next phase, up to screen_height
    int value = 0;  // pixel value of the next phase, always value_step * y

    while (key[KEY_ESC] == 0) {
        // Consume every waiting tick before looking at the key again.
        while (speed > 0) {
            if (speed != left_skip_backlog) {
                plot_comb(x, dot_spacing, y, value);
                advance(x, y, value);
            }
            if (speed != right_skip_backlog) {
                plot_comb(screen_width - x, -dot_spacing, y, value);
                advance(x, y, value);
            }
            --speed;
        }
    }

    deinit();
    return 0;
}
END_OF_MAIN()
