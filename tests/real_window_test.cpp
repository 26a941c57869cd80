// The real program on the real library in a private X server: the finished
// picture, pixel by pixel, at each desktop depth, and the end on Escape.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "picture.h"
#include "sweep.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

class real_window : public testing::TestWithParam<int> {};

TEST_P(real_window, draws_the_closed_form_picture_and_ends_with_status_0_on_escape) {
    const probe::xvfb server(GetParam());
    const auto outcome = probe::run_sweep(COMBSWEEP_PROGRAM, server.display_name(), 60s);

    ASSERT_TRUE(outcome.window_found) << "no window named combsweep appeared";
    EXPECT_EQ(outcome.pixel_bits, GetParam());
    EXPECT_TRUE(outcome.finished) << "the last row was not drawn in time";
    std::string report;
    EXPECT_EQ(probe::count_differences(outcome.pixels, probe::final_picture(GetParam()), report), 0) << report;
    ASSERT_TRUE(outcome.status.has_value()) << "Escape did not end the program";
    ASSERT_TRUE(WIFEXITED(*outcome.status)) << "raw wait status " << *outcome.status;
    EXPECT_EQ(WEXITSTATUS(*outcome.status), 0);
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
        const auto status = program.wait_for_exit(30s);
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), 255);
        EXPECT_NE(program.output().find("could not be started"), std::string::npos);
    }
}

}  // namespace
