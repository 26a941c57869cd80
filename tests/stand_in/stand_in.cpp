// The library stand-in: the calls main.cpp makes, recorded into memory shared
// with the test process, and the harness that runs the program in a child.
#include "stand_in.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <thread>

#include "allegro.h"

// The program's tick counter: the timer thread below keeps the backlog small by it.
extern std::atomic<int> speed;
// The program's own main, renamed by the macro in allegro.h; run() calls it in the child.
int combsweep_main();

namespace {

using stand_in::op;

struct raw_call {
    std::int32_t what;
    std::int32_t a, b, c, d, e;
};

constexpr long log_capacity = 4'000'000;
constexpr std::size_t text_capacity = std::size_t{64} * 1024;
// With nothing scripted left to happen for this long, the run is a runaway.
constexpr auto runaway_time = std::chrono::seconds(10);
constexpr int thread_backlog_limit = 5;

// Lives in memory shared between the test process and the child that runs the program.
struct shared_log {
    // Atomic because the timer thread logs ticks while the program's thread logs its own calls.
    std::atomic<long> used;
    std::atomic<bool> overflowed;
    std::size_t text_used;
    char text[text_capacity];
    raw_call calls[log_capacity];
};

shared_log* log_area = nullptr;
const stand_in::scenario* current = nullptr;

struct fake_bitmap {};
fake_bitmap the_screen;

void (*timer_callback)() = nullptr;
long escape_tests = 0;
long putpixels = 0;
auto last_event = std::chrono::steady_clock::now();  // set again as the child starts
long quiet_tests = 0;                                // key tests since the last scripted event
// Index of the latest escape_test record, or -1 when there is none to extend.
long last_escape_record = -1;
bool escape_down = false;
std::thread timer_thread;
std::atomic<bool> timer_thread_done{false};
// Tells the timer thread to give up early, even while it waits for the backlog to shrink.
std::atomic<bool> stopping{false};

long record(op what, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
    // fetch_add gives each caller a slot of its own, so two threads never write the same entry.
    // The counter keeps rising past the capacity, and run() clamps it when reading.
    const long index = log_area->used.fetch_add(1);
    if (index >= log_capacity) {
        log_area->overflowed = true;
        return -1;
    }
    log_area->calls[index] = {static_cast<std::int32_t>(what), static_cast<std::int32_t>(a),
                              static_cast<std::int32_t>(b),    static_cast<std::int32_t>(c),
                              static_cast<std::int32_t>(d),    static_cast<std::int32_t>(e)};
    return index;
}

// Runs the registered timer callback once, as the library's timer would.
void tick() {
    if (timer_callback != nullptr) {
        record(op::tick);
        timer_callback();
    }
}

// Carries out the scenario's events due at the `nth` occurrence of `when`.
void fire(stand_in::trigger when, long nth) {
    // Events due at the same occurrence run in the order the scenario lists them. Ticks run right
    // here, on the thread that made the call, so the callback has finished before that call
    // returns.
    for (const auto& due : current->events) {
        if (due.when != when || due.nth != nth) {
            continue;
        }
        // Both halves of the runaway check start over, so a scripted event buys the program
        // another full quiet period.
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
        }
    }
}

// A real timer: runs the callback from its own thread, keeping the backlog below the skip levels.
void run_timer_thread(long ticks) {
    for (long i = 0; i < ticks && !stopping; ++i) {
        // Holds the next tick back while `speed` is 5 or more, so a callback starts only after a
        // reading of 4 or less. Testing `stopping` here too lets the thread end when nothing
        // lowers `speed` any more.
        while (speed.load() >= thread_backlog_limit && !stopping) {
            std::this_thread::yield();
        }
        tick();
    }
    timer_thread_done = true;
}

// The library's shut-down handler, registered through the atexit it is handed.
void shut_down() {
    // Must be set before the join: the thread may be waiting for a backlog that the exiting
    // program no longer works off, and the join would then never return.
    stopping = true;
    // Not joinable when the scenario asked for no timer thread, or when install_int_ex was never
    // reached.
    if (timer_thread.joinable()) {
        timer_thread.join();
    }
}

}  // namespace

BITMAP* screen = nullptr;
char allegro_error[256] = "";
const key_state_array key{};

// The library's signatures, kept as they are:
// cppcheck-suppress constParameter
int stand_in_allegro_init(int* errno_ptr, int (*atexit_ptr)(void (*)(void))) {
    // Logs whether the allegro_init macro passed on the real errno and atexit, 1 for each that
    // matches.
    record(op::allegro_init, errno_ptr == &errno ? 1 : 0, atexit_ptr == &atexit ? 1 : 0);
    if (current->allegro_init_result != 0) {
        std::snprintf(allegro_error, sizeof allegro_error, "%s", current->error_text.c_str());
        return current->allegro_init_result;
    }
    // Exit handlers run in reverse order of registration, so this one joins the thread before the
    // static timer_thread is destroyed; destroying a std::thread that is still joinable terminates
    // the process. A failed init returns earlier and registers nothing.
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
    // The address only serves as an identity that putpixel compares with; nothing is drawn into
    // it.
    screen = reinterpret_cast<BITMAP*>(&the_screen);
    return 0;
}

void allegro_message(const char* format, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text would need, not what it stored. A 5000-character
    // message is therefore cut to the 4095 characters that fit before the terminator, and a
    // negative result counts as empty.
    const std::size_t size = length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof text - 1);
    const std::size_t offset = log_area->text_used;
    if (offset + size <= text_capacity) {
        std::memcpy(log_area->text + offset, text, size);
        log_area->text_used += size;
    }
    record(op::allegro_message, static_cast<long>(offset), static_cast<long>(size));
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
    // Set before the thread starts, because tick() does nothing while no callback is registered.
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
    // Fires after the record, so ticks set off by this pixel follow it in the log. The counter is
    // raised first, which makes the first call number 1.
    fire(stand_in::trigger::putpixel, ++putpixels);
}

char key_state_array::operator[](int index) const {
    if (index != KEY_ESC) {
        return 0;
    }
    // Events come before the answer is worked out: an escape_down due at test 3 already makes the
    // third test return 1.
    fire(stand_in::trigger::escape_test, ++escape_tests);
    // With a real timer thread the end is decided by its progress, and the runaway check is not
    // applied. The done flag has to be read before `speed`; the other way round, a last tick could
    // slip in between the two reads.
    if (current->timer_thread_ticks > 0) {
        // Done is set after the last tick, so with it seen a backlog of 0 means all are drawn.
        escape_down = escape_down || (timer_thread_done && speed.load() <= 0);
    } else if (++quiet_tests % 4096 == 0 && !escape_down &&
               std::chrono::steady_clock::now() - last_event > runaway_time) {
        // Reached only on every 4096th quiet test, which keeps the clock from being read each
        // time, and only when the last event is over ten seconds old. Forcing Escape down gives
        // the program its normal way out instead of letting it spin.
        record(op::runaway);
        escape_down = true;
    }
    // A run of tests with nothing between them is one record.
    const long last = log_area->used.load() - 1;
    // Extends the previous record only if it is still the newest entry and gave the same answer.
    // Five tests answering 0 become a = 5, b = 0; any call or tick logged in between makes the
    // next test a new record.
    if (last >= 0 && last == last_escape_record && last < log_capacity &&
        log_area->calls[last].b == (escape_down ? 1 : 0)) {
        ++log_area->calls[last].a;
    } else {
        last_escape_record = record(op::escape_test, 1, escape_down ? 1 : 0);
    }
    return escape_down ? 1 : 0;
}

namespace stand_in {

std::vector<call> outcome::of(op what) const {
    std::vector<call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [what](const call& c) { return c.what == what; });
    return found;
}

long outcome::count(op what) const {
    return std::count_if(calls.begin(), calls.end(), [what](const call& c) { return c.what == what; });
}

outcome run(const scenario& how) {
    void* memory = mmap(nullptr, sizeof(shared_log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        ADD_FAILURE() << "cannot map the shared call log";
        return {};
    }
    auto* shared = new (memory) shared_log;  // fresh anonymous memory is already zero
    // The child inherits unwritten stdio buffers and std::exit flushes them, so output still
    // pending here would appear twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // These assignments change only the child's copy of the globals, so the parent's stay as
        // they were for the next run. `how` remains readable because fork copies the parent's
        // memory.
        log_area = shared;
        current = &how;
        last_event = std::chrono::steady_clock::now();
        // std::exit rather than _exit, so that the handlers registered with atexit run, shut_down
        // among them.
        std::exit(combsweep_main());
    }

    outcome result;
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
    } else {
        // Blocks until the child has ended, after which nothing writes to the log any more. A
        // child killed by a signal leaves exited false and exit_status at -1, but the calls it
        // logged are still read below.
        waitpid(child, &result.wait_status, 0);
        result.exited = WIFEXITED(result.wait_status);
        result.exit_status = result.exited ? WEXITSTATUS(result.wait_status) : -1;
    }
    result.log_overflowed = shared->overflowed;
    // `used` also counts calls that found the log full, so it can exceed the number of entries.
    const long used = std::min(shared->used.load(), log_capacity);
    result.calls.reserve(static_cast<std::size_t>(used));
    for (long i = 0; i < used; ++i) {
        const raw_call& raw = shared->calls[i];
        call c{static_cast<op>(raw.what), raw.a, raw.b, raw.c, raw.d, raw.e, {}};
        if (c.what == op::allegro_message) {
            // Copies the text out, since the mapping is gone by the time the caller sees the
            // outcome.
            c.text.assign(shared->text + raw.a, static_cast<std::size_t>(raw.b));
        }
        result.calls.push_back(std::move(c));
    }
    shared->~shared_log();
    munmap(memory, sizeof(shared_log));
    if (result.log_overflowed) {
        ADD_FAILURE() << "the run made more calls than the log holds (" << log_capacity << ")";
    }
    if (result.count(op::runaway) != 0) {
        ADD_FAILURE() << "the program spun on with nothing scripted left to happen, and Escape was forced";
    }
    return result;
}

std::vector<phase> phases(const outcome& result) {
    constexpr int dots = 11;
    constexpr int spacing = 20;
    const auto pixels = result.of(op::putpixel);
    std::vector<phase> found;
    if (pixels.size() % dots != 0) {
        ADD_FAILURE() << pixels.size() << " putpixel calls do not make whole combs of " << dots;
    }
    // Stops before an incomplete group: 25 pixels give groups at 0 and 11, and the last 3 are left
    // out after the failure reported above.
    for (std::size_t first = 0; first + dots <= pixels.size(); first += dots) {
        const call& head = pixels[first];
        const long step = pixels[first + 1].a - head.a;
        bool well_formed = step == spacing || step == -spacing;
        for (std::size_t k = 0; k < dots; ++k) {
            const call& dot = pixels[first + k];
            // Every dot is measured from the head, not from its neighbour. A left comb starting at
            // 40 must have its last dot at 40 + 20 * 10 = 240.
            well_formed = well_formed && dot.b == head.b && dot.c == head.c && dot.d == 0 &&
                          dot.a == head.a + step * static_cast<long>(k);
        }
        if (!well_formed) {
            ADD_FAILURE() << "putpixel calls " << first << ".." << first + dots - 1 << " are not one comb";
            continue;
        }
        const bool left = step > 0;
        // Right combs are measured from the right edge: a first dot at column 600 gives x = 40,
        // the same as a left comb starting at 40.
        found.push_back({left ? 'L' : 'R', static_cast<int>(left ? head.a : 640 - head.a), static_cast<int>(head.b),
                         static_cast<int>(head.c)});
    }
    return found;
}

std::vector<std::uint32_t> picture(const std::vector<call>& calls) {
    constexpr int width = 640;
    constexpr int height = 480;
    // Row by row, starting at 0: the pixel at x = 5, y = 2 has index 2 * 640 + 5 = 1285.
    std::vector<std::uint32_t> screen_pixels(static_cast<std::size_t>(width) * height, 0);
    for (const auto& c : calls) {
        // Dots outside the screen are dropped rather than wrapped into a neighbouring row. Calls
        // are replayed in order, so the last one to hit a pixel decides its value.
        if (c.what == op::putpixel && c.a >= 0 && c.a < width && c.b >= 0 && c.b < height) {
            screen_pixels[static_cast<std::size_t>(c.b) * width + static_cast<std::size_t>(c.a)] =
                static_cast<std::uint32_t>(c.c);
        }
    }
    return screen_pixels;
}

}  // namespace stand_in
