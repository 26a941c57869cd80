// The probe's child processes: one started in a session of its own is ended
// with everything it started there, and output is read while the child runs,
// so that neither a child that writes a lot nor one that never ends can hold a
// test up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "proc_table.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;

TEST(process, started_in_a_session_of_its_own_is_ended_with_all_it_started_there) {
    pid_t grandchild = 0;
    {
        probe::launch how;
        how.new_session = true;
        how.capture_output = true;
        // The shell dies of SIGTERM at once; the sleep it started would live on alone.
        probe::process shell({"sh", "-c", "sleep 300 & echo $!; wait"}, how);
        std::string said;
        ASSERT_TRUE(probe::poll_until(probe::clock::now() + 30s, [&] {
            said = shell.output();
            return said.find('\n') != std::string::npos;
        })) << "the shell did not say what it started";
        grandchild = static_cast<pid_t>(std::stol(said));
        ASSERT_TRUE(probe::living_process(grandchild).has_value());
    }
    const bool gone =
        probe::poll_until(probe::clock::now() + 20s, [&] { return !probe::living_process(grandchild).has_value(); });
    if (!gone) {
        kill(grandchild, SIGKILL);
    }
    EXPECT_TRUE(gone) << "the sleep started in the child's session outlived it";
}

TEST(process, output_is_read_as_it_comes) {
    const struct {
        const char* what;
        const char* script;
        probe::clock::duration wait;
        bool ends;
        std::size_t bytes;
    } cases[] = {
        // Far more than a pipe holds: the child can only end if its output is read meanwhile.
        {"a child that writes 4 MiB and ends", "head -c 4194304 /dev/zero", 30s, true, 4194304},
        // Reading after a wait that timed out must not wait for the child's end.
        {"a child still running after the wait", "printf started; exec sleep 300", 500ms, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        probe::launch how;
        how.capture_output = true;
        auto child = std::make_unique<probe::process>(std::vector<std::string>{"sh", "-c", c.script}, how);
        const auto status = child->wait_for_exit(c.wait);
        EXPECT_EQ(status.has_value(), c.ends);

        auto reading = std::async(std::launch::async, [&] { return child->output(); });
        if (reading.wait_for(10s) != std::future_status::ready) {
            kill(child->pid(), SIGKILL);  // ends the read, so that the test can fail rather than hang
            ADD_FAILURE() << "reading the output blocked";
        }
        EXPECT_EQ(reading.get().size(), c.bytes);
    }
}

}  // namespace
