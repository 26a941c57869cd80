// The library's timer, as combsweep's loop starts it: the first tick of a
// timer comes one period after install_int_ex(), whenever the timer thread
// was started before it (install_timer(), then other work, then the timer:
// tests/timer_start/first_tick.c, in Xvfb, with the library's X11 system and
// its pthread timer). The thread sleeps until the next tick it knows of, and
// was not told of a timer installed meanwhile; it then charged the new timer
// with the time since it last woke, as if the timer had been running, so that
// its first tick came early by up to 27 ms, or two came at once. Only the
// earliest the tick may come is checked: a busy machine makes it later,
// never earlier.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "process.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

TEST(timer_start, the_first_tick_comes_no_sooner_than_one_period_after_the_timer_is_installed) {
    const probe::xvfb server(24);
    struct timing {
        int gap_ms;     // between install_timer() and install_int_ex()
        int period_ms;  // the timer's
    };
    for (const timing& t : {timing{40, 100}, timing{40, 10}, timing{5, 10}, timing{0, 50}}) {
        SCOPED_TRACE("a timer of " + std::to_string(t.period_ms) + " ms, " + std::to_string(t.gap_ms) +
                     " ms after the timers started");
        probe::launch how;
        how.display = server.display_name();
        how.capture_output = true;
        how.capture_errors = true;
        probe::process program({COMBSWEEP_FIRST_TICK, std::to_string(t.gap_ms), std::to_string(t.period_ms)}, how);
        const auto status = program.wait_for_exit(60s);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program.output();
        std::smatch said;
        const std::string output = program.output();
        ASSERT_TRUE(std::regex_search(output, said, std::regex(R"(first tick after ([0-9.]+) ms, (\d+) at once)")))
            << output;
        // The library's clock counts whole microseconds: a tick is never more than one early.
        EXPECT_GE(std::stod(said[1]), t.period_ms - 0.1) << output;
        EXPECT_EQ(std::stoi(said[2]), 1) << output;
    }
}

}  // namespace
