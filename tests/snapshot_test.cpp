// combsweep-snapshot, the tool behind scripts/run without a desktop: a run
// that leaves no picture is never reported as a success. A program that ends
// before its window appears hands on its own status, or 1 where that was 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "process.h"
#include "scratch_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(snapshot, a_program_that_ends_before_its_window_fails_the_run_and_saves_nothing) {
    const struct {
        const char* what;
        int program_status;
        int status;
    } cases[] = {
        {"ended with 0", 0, 1},
        {"ended with 3", 3, 3},
        {"ended with 255", 255, 255},
    };
    const scratch_dir scratch("snapshot-test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A program that opens no window and ends at once with the case's status.
        const fs::path program = scratch / ("exits-" + std::to_string(c.program_status));
        std::ofstream(program) << "#!/bin/sh\nexit " << c.program_status << "\n";
        fs::permissions(program, fs::perms::owner_all);
        const fs::path png = scratch / "picture.png";

        probe::launch how;
        how.capture_output = true;
        how.capture_errors = true;
        probe::process snapshot({COMBSWEEP_SNAPSHOT, program, png, "30"}, how);
        const auto status = snapshot.wait_for_exit(60s);
        ASSERT_TRUE(status.has_value()) << "combsweep-snapshot did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        const std::string said =
            "ended with status " + std::to_string(c.program_status) + " before its window appeared";
        EXPECT_NE(snapshot.output().find(said), std::string::npos) << snapshot.output();
        EXPECT_FALSE(fs::exists(png));
    }
}

}  // namespace
