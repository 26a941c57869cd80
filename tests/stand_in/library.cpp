// The stand-in library: the calls main.cpp makes of Allegro, each recorded in
// the call log, answering and acting as the run's scenario says.
#include "library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "allegro.h"
#include "call_log.h"

// The program's tick counter: the timer thread below keeps the backlog small by it.
extern std::atomic<int> speed;

namespace {

using stand_in::op;
using stand_in::record;

// With nothing scripted left to happen for this long, the run is a runaway.
constexpr auto runaway_time = std::chrono::seconds(10);
constexpr int thread_backlog_limit = 5;

const stand_in::scenario* current = nullptr;

struct fake_bitmap {};
fake_bitmap the_screen;

void (*timer_callback)() = nullptr;
long escape_tests = 0;
long putpixels = 0;
auto last_event = std::chrono::steady_clock::now();  // set again as the run starts
long quiet_tests = 0;                                // key tests since the last scripted event
bool escape_down = false;
std::thread timer_thread;
std::atomic<bool> timer_thread_done{false};
std::atomic<bool> stopping{false};

// Runs the registered timer callback once, as the library's timer would.
void tick() {
    if (timer_callback != nullptr) {
        record(op::tick);
        timer_callback();
    }
}

// Never returns: what a program stuck in its loop looks like from outside.
[[noreturn]] void hang() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Carries out the scenario's events due at the `nth` occurrence of `when`.
void fire(stand_in::trigger when, long nth) {
    for (const auto& due : current->events) {
        if (due.when != when || due.nth != nth) {
            continue;
        }
        quiet_tests = 0;
        last_event = std::chrono::steady_clock::now();
        switch (due.what) {
        case stand_in::action::ticks:
            for (int i = 0; i < due.count; ++i) {
                tick();
            }
            break;
        case stand_in::action::escape_down:
            escape_down = true;
            break;
        case stand_in::action::escape_up:
            escape_down = false;
            break;
        case stand_in::action::hang:
            hang();
        }
    }
}

// A real timer: runs the callback from its own thread, keeping the backlog below the skip levels.
void run_timer_thread(long ticks) {
    for (long i = 0; i < ticks && !stopping; ++i) {
        while (speed.load() >= thread_backlog_limit && !stopping) {
            std::this_thread::yield();
        }
        tick();
    }
    timer_thread_done = true;
}

// The library's shut-down handler, registered through the atexit it is handed.
void shut_down() {
    stopping = true;
    if (timer_thread.joinable()) {
        timer_thread.join();
    }
}

}  // namespace

void stand_in::prepare_library(const scenario& how) {
    current = &how;
    last_event = std::chrono::steady_clock::now();
}

BITMAP* screen = nullptr;
char allegro_error[256] = "";
const key_state_array key{};

// The library's signature, kept as it is; errno's location is not needed here.
// cppcheck-suppress constParameter
int stand_in_allegro_init(int* /*errno_ptr*/, int (*atexit_ptr)(void (*)(void))) {
    record(op::allegro_init);
    if (current->allegro_init_result != 0) {
        std::snprintf(allegro_error, sizeof allegro_error, "%s", current->error_text.c_str());
        return current->allegro_init_result;
    }
    atexit_ptr(shut_down);
    return 0;
}

int desktop_color_depth() {
    record(op::desktop_color_depth, current->desktop_depth);
    return current->desktop_depth;
}

void set_color_depth(int depth) {
    record(op::set_color_depth, depth);
}

int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
    record(op::set_gfx_mode, card, w, h, v_w, v_h);
    if (current->gfx_mode_result != 0) {
        std::snprintf(allegro_error, sizeof allegro_error, "%s", current->error_text.c_str());
        return current->gfx_mode_result;
    }
    screen = reinterpret_cast<BITMAP*>(&the_screen);
    return 0;
}

void allegro_message(const char* format, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    stand_in::record_message(text, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof text - 1));
}

int install_timer() {
    record(op::install_timer);
    return 0;
}

int install_keyboard() {
    record(op::install_keyboard);
    return 0;
}

int install_mouse() {
    record(op::install_mouse);
    return 0;
}

int install_int_ex(void (*proc)(), long period) {
    record(op::install_int_ex, period);
    timer_callback = proc;
    if (current->timer_thread_ticks > 0) {
        timer_thread = std::thread(run_timer_thread, current->timer_thread_ticks);
    }
    return 0;
}

void clear_keybuf() {
    record(op::clear_keybuf);
}

// cppcheck-suppress constParameter
void putpixel(BITMAP* bitmap, int x, int y, int color) {
    record(op::putpixel, x, y, color, bitmap == screen ? 0 : 1);
    fire(stand_in::trigger::putpixel, ++putpixels);
}

char key_state_array::operator[](int index) const {
    if (index != KEY_ESC) {
        return 0;
    }
    fire(stand_in::trigger::escape_test, ++escape_tests);
    if (current->timer_thread_ticks > 0) {
        // Done is set after the last tick, so with it seen a backlog of 0 means all are drawn.
        escape_down = escape_down || (timer_thread_done && speed.load() <= 0);
    } else if (++quiet_tests % 4096 == 0 && !escape_down &&
               std::chrono::steady_clock::now() - last_event > runaway_time) {
        record(op::runaway);
        escape_down = true;
    }
    stand_in::record_escape_test(escape_down);
    return escape_down ? 1 : 0;
}
