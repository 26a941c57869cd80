// The real program on the real library in a private X server: the finished
// picture, pixel by pixel, at each desktop depth, and the end on Escape. A run
// that a busy machine held up catches up, and is run again.
#include <gtest/gtest.h>

#include "sweep.h"
#include "sweep_checks.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

class real_window : public testing::TestWithParam<int> {};

TEST_P(real_window, draws_the_closed_form_picture_and_ends_with_status_0_on_escape) {
    const probe::xvfb server(GetParam());
    expect_exact_sweep([&] {
        auto outcome = probe::run_sweep(COMBSWEEP_PROGRAM, server.display_name(), 60s);
        EXPECT_EQ(outcome.pixel_bits, GetParam());
        return outcome;
    });
}

INSTANTIATE_TEST_SUITE_P(desktop_depths, real_window, testing::Values(24, 16, 15, 8),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "_bits"; });

TEST(no_display, ends_with_status_255_and_a_message_instead_of_a_crash) {
    for (const char* display : {"", ":4095"}) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        probe::launch how;
        how.display = display;
        how.capture_output = true;
        probe::process program({COMBSWEEP_PROGRAM}, how);
        expect_exit_status(program.wait_for_exit(30s), 255);
        EXPECT_NE(program.output().find("could not be started"), std::string::npos);
    }
}

}  // namespace
