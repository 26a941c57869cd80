// The real program on the real library in a private X server: the finished
// picture, pixel by pixel, at each desktop depth, and the end on Escape. A run
// that a busy machine held up catches up, and is run again. The program is
// this tree's build, or one that the environment names, as it runs under an
// emulator for another architecture (tests/program_command.h).
#include <gtest/gtest.h>

#include "program_command.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

// A test of the program, skipped where it cannot be run (an emulator missing, say).
class of_the_program : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = cannot_run_program(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

// The same at each desktop depth that the parameter names.
class real_window : public of_the_program, public testing::WithParamInterface<int> {};

TEST_P(real_window, draws_the_closed_form_picture_and_ends_with_status_0_on_escape) {
    const probe::xvfb server(GetParam());
    expect_exact_sweep([&] {
        auto outcome = probe::run_sweep(program_command(COMBSWEEP_PROGRAM), server.display_name(), 60s);
        EXPECT_EQ(outcome.pixel_bits, GetParam());
        return outcome;
    });
}

INSTANTIATE_TEST_SUITE_P(desktop_depths, real_window, testing::Values(24, 16, 15, 8),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "_bits"; });

// How a run of `command` with DISPLAY=`display` ended, and what it said.
struct ending {
    std::optional<int> status;
    std::string output;
};
ending run_without_a_window(const std::vector<std::string>& command, const char* display) {
    probe::launch how;
    how.display = display;
    how.capture_output = true;
    probe::process program(command, how);
    const auto status = program.wait_for_exit(30s);
    return {status, program.output()};
}

class no_display : public of_the_program {};

TEST_F(no_display, ends_with_status_255_and_a_message_instead_of_a_crash) {
    for (const char* display : {"", ":4095"}) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        const ending ended = run_without_a_window(program_command(COMBSWEEP_PROGRAM), display);
        expect_exit_status(ended.status, 255);
        EXPECT_NE(ended.output.find("could not be started"), std::string::npos) << ended.output;
        // A build for another architecture says what this tree's build says.
        if (program_command(COMBSWEEP_PROGRAM) != std::vector<std::string>{COMBSWEEP_PROGRAM}) {
            EXPECT_EQ(ended.output, run_without_a_window({COMBSWEEP_PROGRAM}, display).output);
        }
    }
}

}  // namespace
