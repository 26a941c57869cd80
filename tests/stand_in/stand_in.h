// The test side of the library stand-in: scenarios to run the program in, the
// calls it made, and the drawing read back out of them.
//
// Each run happens in a child process of its own, so the program's globals
// start fresh and its exit() ends only the child. The calls are written to
// memory shared with the parent as they happen, so even a crash leaves them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace stand_in {

enum class op : std::int32_t {
    allegro_init,
    desktop_color_depth,  // a: the answer
    set_color_depth,      // a: depth
    set_gfx_mode,         // a: card, b: w, c: h, d: v_w, e: v_h
    allegro_message,      // text: the formatted message
    install_timer,
    install_keyboard,
    install_mouse,
    install_int_ex,  // a: period in timer units
    clear_keybuf,
    putpixel,     // a: x, b: y, c: value (d: 1 when the bitmap was not `screen`)
    escape_test,  // a: how many tests in a row, b: the answer of the last one
    tick,         // the timer callback was run once
    runaway,      // the program spun on with nothing left to happen; Escape was forced
};

struct call {
    op what;
    long a = 0;
    long b = 0;
    long c = 0;
    long d = 0;
    long e = 0;
    std::string text;
};

// What makes something happen during a run.
enum class trigger {
    escape_test,  // at the n-th test of the Escape key (1-based)
    putpixel,     // during the n-th putpixel call (1-based), after it is recorded
};

enum class action {
    ticks,  // run the timer callback `count` times (if one is registered)
    escape_down,
    escape_up,
    hang,  // the call never returns, as a program stuck in a loop never comes back
};

struct event {
    trigger when;
    long nth;
    action what;
    int count = 1;
};

struct scenario {
    int allegro_init_result = 0;
    int desktop_depth = 32;
    int gfx_mode_result = 0;
    std::string error_text;
    std::vector<event> events;
    // When above 0, install_int_ex starts a real thread that runs the callback
    // this many times, never letting the backlog reach 5 (so no phase is
    // skipped), and Escape goes down at the first key test that finds it done
    // and every tick consumed.
    long timer_thread_ticks = 0;
    // A run still going after this long is ended, and fails its test.
    std::chrono::seconds bound{60};
};

struct outcome {
    pid_t pid = -1;  // the child the run happened in
    bool timed_out = false;
    int wait_status = 0;
    bool exited = false;
    int exit_status = -1;  // 0..255 when exited
    bool log_overflowed = false;
    std::vector<call> calls;

    std::vector<call> of(op what) const;
    long count(op what) const;
};

// Runs the program's main in a child process under `how` and collects what it did.
// A run that overflows the log, spins with nothing left to happen or outlasts its
// bound fails the test; the child never outlives the run, nor the test process.
outcome run(const scenario& how);

// One drawing phase read back from the putpixel calls: eleven dots on one row.
struct phase {
    char side;  // 'L' for the left comb (columns ascend), 'R' for the right one
    int x;      // the phase's column position: first dot at x (L) or 640 - x (R)
    int y;
    int value;
};

// The putpixel calls grouped into phases; a group that is not a well-formed comb fails the test.
std::vector<phase> phases(const outcome& result);

// The 640x480 screen as the putpixel calls leave it, clipped as the library clips.
std::vector<std::uint32_t> picture(const std::vector<call>& calls);

}  // namespace stand_in
