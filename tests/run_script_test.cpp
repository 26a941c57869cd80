// scripts/run on a machine with no desktop: it runs the sweep in a private
// virtual display, saves the finished picture as a PNG and leaves nothing
// running behind it, also when it is interrupted.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "window_probe.h"

namespace {

using namespace std::chrono_literals;

// The processes still alive in session `sid`, as "pid name" lines.
std::vector<std::string> session_members(pid_t sid) {
    std::vector<std::string> members;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return members;
    }
    while (const dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || !std::getline(stat, line)) {
            continue;
        }
        // pid (name) state ppid pgrp session ...
        const auto close_paren = line.rfind(')');
        std::istringstream rest(line.substr(close_paren + 2));
        std::string state;
        long ppid = 0;
        long pgrp = 0;
        long session = 0;
        rest >> state >> ppid >> pgrp >> session;
        if (session == sid && state != "Z") {
            members.push_back(line.substr(0, close_paren + 1));
        }
    }
    closedir(proc);
    return members;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

class run_script : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/combsweep-run-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(work_); }

    // Starts scripts/run with no DISPLAY, in a session of its own.
    std::unique_ptr<probe::process> start() {
        probe::launch how;
        how.new_session = true;
        how.environment = {"COMBSWEEP_PNG=" + png(), std::string("COMBSWEEP_BUILD_DIR=") + COMBSWEEP_BUILD_DIR};
        return std::make_unique<probe::process>(std::vector<std::string>{"bash", COMBSWEEP_RUN_SCRIPT}, how);
    }

    // Waits, with a bound, until nothing of the session led by `script` is left.
    void expect_nothing_left(pid_t script) {
        const bool empty =
            probe::poll_until(probe::clock::now() + 20s, [&] { return session_members(script).empty(); });
        EXPECT_TRUE(empty) << "still running:\n" << joined(session_members(script));
    }

    std::string png() const { return work_ + "/picture/combsweep.png"; }
    std::string work_;
};

TEST_F(run_script, without_a_display_saves_the_finished_picture_and_ends_with_status_0) {
    auto script = start();
    const auto status = script->wait_for_exit(180s);
    ASSERT_TRUE(status.has_value()) << "scripts/run did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    expect_nothing_left(script->pid());

    const std::string ppm = work_ + "/picture.ppm";
    probe::process convert({"convert", png(), "-depth", "8", "ppm:" + ppm}, probe::launch{});
    const auto converted = convert.wait_for_exit(60s);
    ASSERT_TRUE(converted && WIFEXITED(*converted) && WEXITSTATUS(*converted) == 0) << "convert could not read the PNG";
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int top = 0;
    in >> magic >> width >> height >> top;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    ASSERT_EQ(top, 255);
    const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);

    // At 24 bits a raw pixel value is 0xRRGGBB.
    long differences = 0;
    std::string report;
    const auto expected = probe::final_picture(24);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint32_t got =
            (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        if (got != expected[i] && ++differences <= 8) {
            report += "  (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + "): got " +
                      std::to_string(got) + ", want " + std::to_string(expected[i]) + "\n";
        }
    }
    EXPECT_EQ(differences, 0) << report;
}

TEST_F(run_script, interrupted_with_ctrl_c_leaves_nothing_running) {
    auto script = start();
    // Ctrl-C once the program is up: the terminal sends SIGINT to the whole foreground group.
    const bool program_up = probe::poll_until(probe::clock::now() + 180s, [&] {
        const auto members = session_members(script->pid());
        return std::any_of(members.begin(), members.end(),
                           [](const std::string& member) { return member.find("(combsweep)") != std::string::npos; });
    });
    ASSERT_TRUE(program_up) << "combsweep never started";
    ASSERT_EQ(kill(-script->pid(), SIGINT), 0);

    const auto status = script->wait_for_exit(60s);
    ASSERT_TRUE(status.has_value()) << "scripts/run did not end on Ctrl-C";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << "raw wait status " << *status;
    expect_nothing_left(script->pid());
}

}  // namespace
