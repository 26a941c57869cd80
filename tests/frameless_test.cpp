// On a compositor that draws no window frames and leaves them to its programs
// (weston here, headless, as GNOME's mutter does too), the program's frame is
// libdecor's: where libdecor has no plugin to draw one with, the program says
// so, once, naming the package that draws one; where it has one, it loads it
// and says nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "process.h"
#include "program_command.h"
#include "weston.h"

namespace {

using namespace std::chrono_literals;

const char* const frameless_words = "The Wayland compositor draws no window frames";

// A headless weston of the test's own.
class weston : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = cannot_run_program(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        if (const std::string why = probe::weston_session_missing(); !why.empty()) {
            GTEST_SKIP() << why << ", which scripts/test installs";
        }
        session_ = std::make_unique<probe::weston_session>();
    }

    // The program in the session, with `more` in its environment.
    std::unique_ptr<probe::process> start(const std::vector<std::string>& more) const {
        probe::launch how;
        how.capture_errors = true;
        how.capture_output = true;
        how.environment = session_->environment();
        how.environment.insert(how.environment.end(), more.begin(), more.end());
        return std::make_unique<probe::process>(program_command(COMBSWEEP_PROGRAM), how);
    }

    std::unique_ptr<probe::weston_session> session_;
};

// How many times `words` come in `text`.
long count(const std::string& text, const std::string& words) {
    long found = 0;
    for (std::size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
        ++found;
    }
    return found;
}

TEST_F(weston, the_program_says_once_that_its_window_has_no_frame_where_libdecor_has_no_plugin) {
    const auto program = start({"LIBDECOR_PLUGIN_DIR=/nonexistent"});
    ASSERT_TRUE(probe::poll_until(probe::clock::now() + 30s, [&] {
        return program->output().find(frameless_words) != std::string::npos;
    })) << program->output();
    std::this_thread::sleep_for(500ms);
    const std::string said = program->output();
    EXPECT_EQ(count(said, frameless_words), 1) << said;
    EXPECT_NE(said.find("libdecor-0-plugin-1-cairo"), std::string::npos) << said;
}

TEST_F(weston, the_program_loads_libdecors_plugin_and_says_nothing_where_it_has_one) {
    const auto program = start({});
    const std::string maps = "/proc/" + std::to_string(program->pid()) + "/maps";
    std::string mapped;
    const bool loaded = probe::poll_until(probe::clock::now() + 30s, [&] {
        std::ifstream in(maps);
        mapped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return mapped.find("/libdecor/plugins-1/") != std::string::npos;
    });
    if (!loaded && mapped.find("libdecor-0.so") == std::string::npos) {
        GTEST_SKIP() << "libdecor-0-0 and its plugin, which scripts/test installs, are not here";
    }
    ASSERT_TRUE(loaded) << "libdecor loaded no plugin: " << program->output();
    EXPECT_EQ(program->output().find(frameless_words), std::string::npos) << program->output();
}

}  // namespace
