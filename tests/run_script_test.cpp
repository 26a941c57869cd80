// scripts/run as its README promises: with no desktop it runs the sweep in a
// private virtual display, saves the finished picture as a PNG where --png or
// COMBSWEEP_PNG says, ends with the program's status (255 when the graphics
// cannot be started, 1 when the sweep did not finish or the picture could not
// be saved, 130 on Ctrl-C) and leaves nothing running; on a display that
// answers it runs combsweep there and hands back its status.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "judgement.h"
#include "picture.h"
#include "png_file.h"
#include "proc_table.h"
#include "process.h"
#include "scratch_dir.h"
#include "sweep_checks.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line + "\n";
    }
    return out;
}

// The modification time of `path` in nanoseconds, or -1 if there is no such file.
long long modified_ns(const std::string& path) {
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// The judgement of the PNG at `path`, which must be a valid finished sweep (exact, or
// caught up where the machine held it up).
probe::judgement expect_valid_png(const std::string& path) {
    probe::judgement judged;
    judged.report = "no picture";
    probe::rgb_image image;
    EXPECT_NO_THROW(image = probe::read_png(path));
    if (image.width != probe::width || image.height != probe::height) {
        ADD_FAILURE() << path << " is " << image.width << "x" << image.height;
        return judged;
    }
    judged = probe::judge(probe::to_values(image), 24);
    EXPECT_NE(judged.kind, probe::verdict::wrong) << judged.report;
    return judged;
}

class run_script : public testing::Test {
protected:
    void SetUp() override { default_png_was_ = modified_ns(default_png()); }
    void TearDown() override {
        EXPECT_EQ(modified_ns(default_png()), default_png_was_) << "the default picture was written";
    }

    // Starts scripts/run with bash (as the PATH of `environment` finds it, if it sets one) in a
    // session of its own, on `display` (none when empty).
    std::unique_ptr<probe::process> start(const std::vector<std::string>& arguments = {},
                                          const std::vector<std::string>& environment = {},
                                          const std::string& display = "") {
        probe::launch how;
        how.new_session = true;
        how.capture_output = true;
        how.capture_errors = true;
        how.display = display;
        // This tree's build, unless the case names another one: a later setting wins.
        how.environment = {std::string("COMBSWEEP_BUILD_DIR=") + COMBSWEEP_BUILD_DIR};
        how.environment.insert(how.environment.end(), environment.begin(), environment.end());
        std::vector<std::string> argv{"bash", COMBSWEEP_RUN_SCRIPT};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<probe::process>(argv, how);
    }

    // Waits for the script's end and checks its exit status.
    void expect_status(probe::process& script, int want) {
        const auto status = script.wait_for_exit(180s);
        ASSERT_TRUE(status.has_value()) << "scripts/run did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "raw wait status " << *status;
        EXPECT_EQ(WEXITSTATUS(*status), want) << "its output:\n" << script.output();
    }

    // Waits, with a bound, until nothing of the session led by `script` is left.
    void expect_nothing_left(pid_t script) {
        const bool empty =
            probe::poll_until(probe::clock::now() + 20s, [&] { return probe::session_members(script).empty(); });
        EXPECT_TRUE(empty) << "still running:\n" << joined(probe::session_members(script));
    }

    // Replaces "@" in `text` with the test's scratch directory.
    std::string in_work(std::string text) const {
        const auto at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, work_);
    }
    // The same for each of `texts`.
    std::vector<std::string> in_work(const std::vector<std::string>& texts) const {
        std::vector<std::string> out(texts.size());
        std::transform(texts.begin(), texts.end(), out.begin(),
                       [this](const std::string& text) { return in_work(text); });
        return out;
    }

    static std::string default_png() { return std::string(COMBSWEEP_BUILD_DIR) + "/combsweep.png"; }
    const scratch_dir scratch_{"run-test"};
    const std::string work_ = scratch_.path().string();
    long long default_png_was_ = -1;
};

// Where the picture is asked for, and where it must land ("@" is a scratch directory).
struct png_case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* lands_at;
    const char* not_at;  // a path that was named but lost, or nothing
};

// Names a case in test output.
void PrintTo(const png_case& c, std::ostream* out) {
    *out << c.name;
}

class run_script_png : public run_script, public testing::WithParamInterface<png_case> {};

TEST_P(run_script_png, without_a_display_saves_the_exact_picture_where_asked_and_ends_with_status_0) {
    const png_case& c = GetParam();
    expect_exact_runs(exact_attempts, [&] {
        auto script = start(in_work(c.arguments), in_work(c.environment));
        expect_status(*script, 0);
        expect_nothing_left(script->pid());
        if (c.not_at != nullptr) {
            EXPECT_FALSE(std::filesystem::exists(in_work(c.not_at)));
        }
        probe::judgement judged = expect_valid_png(in_work(c.lands_at));
        // It says what the picture came to, as the probe judges it.
        EXPECT_NE(script->output().find("the finished picture is " + judged.report), std::string::npos)
            << script->output();
        return judged;
    });
}

INSTANTIATE_TEST_SUITE_P(
    where, run_script_png,
    testing::Values(
        png_case{"variable", {}, {"COMBSWEEP_PNG=@/variable/combsweep.png"}, "@/variable/combsweep.png", nullptr},
        png_case{"option", {"--png", "@/option/picture.png"}, {}, "@/option/picture.png", nullptr},
        png_case{"option_over_variable",
                 {"--png", "@/option/picture.png"},
                 {"COMBSWEEP_PNG=@/variable/combsweep.png"},
                 "@/option/picture.png",
                 "@/variable/combsweep.png"}),
    [](const testing::TestParamInfo<png_case>& info) { return std::string(info.param.name); });

// A way to make the run fail without touching the program, the status the README
// promises for it, and what the run says.
struct failure_case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    const char* says;
};

void PrintTo(const failure_case& c, std::ostream* out) {
    *out << c.name;
}

class run_script_failure : public run_script, public testing::WithParamInterface<failure_case> {};

TEST_P(run_script_failure, ends_with_the_promised_status_saves_nothing_and_leaves_nothing_running) {
    const failure_case& c = GetParam();
    // The library reads allegro.cfg from $ALLEGRO: this one chooses its null system
    // driver, which has no graphics driver, so that set_gfx_mode fails.
    std::filesystem::create_directories(work_ + "/no-system");
    std::ofstream(work_ + "/no-system/allegro.cfg") << "[system]\nsystem = NONE\n";
    std::ofstream(work_ + "/a-file") << "not a directory\n";
    std::vector<std::string> environment = in_work(c.environment);
    environment.push_back("COMBSWEEP_PNG=" + work_ + "/picture.png");
    auto script = start(in_work(c.arguments), environment);
    expect_status(*script, c.status);
    expect_nothing_left(script->pid());
    EXPECT_NE(script->output().find(c.says), std::string::npos) << script->output();
    EXPECT_FALSE(std::filesystem::exists(work_ + "/picture.png"));
}

// Given a thousandth of a second, the snapshot gives up before the window appears, or (on a machine
// so busy that its first look came late) before the sweep finishes: either is said.
INSTANTIATE_TEST_SUITE_P(
    how, run_script_failure,
    testing::Values(failure_case{"graphics_cannot_be_started",
                                 {},
                                 {"ALLEGRO=@/no-system"},
                                 255,
                                 "Unable to find a suitable graphics driver"},
                    failure_case{"nothing_in_time", {}, {"COMBSWEEP_SNAPSHOT_SECONDS=0.001"}, 1, "within 0.001 s"},
                    failure_case{"picture_cannot_be_saved",
                                 {"--png", "@/a-file/picture.png"},
                                 {},
                                 1,
                                 "could not save the finished picture"}),
    [](const testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

// A command line that scripts/run refuses, and what it says.
struct usage_case {
    const char* name;
    std::vector<std::string> arguments;
    const char* says;
};

void PrintTo(const usage_case& c, std::ostream* out) {
    *out << c.name;
}

class run_script_usage : public run_script, public testing::WithParamInterface<usage_case> {};

TEST_P(run_script_usage, refuses_with_status_2_before_doing_anything) {
    const usage_case& c = GetParam();
    auto script = start(c.arguments, {"COMBSWEEP_BUILD_DIR=" + work_ + "/build"});
    expect_status(*script, 2);
    EXPECT_NE(script->output().find(c.says), std::string::npos) << script->output();
    EXPECT_FALSE(std::filesystem::exists(work_ + "/build")) << "something was built";
}

INSTANTIATE_TEST_SUITE_P(
    errors, run_script_usage,
    testing::Values(usage_case{"png_without_a_path", {"--png"}, "--png needs a value"},
                    usage_case{"record_without_a_path", {"--record"}, "--record needs a value"},
                    usage_case{"hold_up_without_record", {"--hold-up-at", "100"}, "--hold-up-at goes with --record"},
                    usage_case{"hold_up_past_the_last_row",
                               {"--record", "x.png", "--hold-up-at", "480"},
                               "--hold-up-at needs a row from 1 to 479"},
                    usage_case{"hold_up_for_without_a_row",
                               {"--record", "x.png", "--hold-up-for", "140"},
                               "--hold-up-for goes with --hold-up-at"},
                    usage_case{"hold_up_for_too_long",
                               {"--record", "x.png", "--hold-up-at", "100", "--hold-up-for", "1001"},
                               "--hold-up-for needs a length from 1 to 1000 ms"},
                    usage_case{"hold_up_for_no_number",
                               {"--record", "x.png", "--hold-up-at", "100", "--hold-up-for", "1e3"},
                               "--hold-up-for needs a length from 1 to 1000 ms"},
                    usage_case{
                        "web_and_record", {"--web", "--record", "x.png"}, "--web and --record do not go together"},
                    usage_case{"unknown_argument", {"--fast"}, "unknown argument '--fast'"}),
    [](const testing::TestParamInfo<usage_case>& info) { return std::string(info.param.name); });

TEST_F(run_script, a_sweep_held_up_past_its_bound_ends_with_status_1_and_saves_nothing) {
    auto script = start({}, {"COMBSWEEP_SNAPSHOT_SECONDS=5", "COMBSWEEP_PNG=" + work_ + "/picture.png"});
    // Find the program in the script's session, and its private display by its environment.
    pid_t program = 0;
    ASSERT_TRUE(probe::poll_until(probe::clock::now() + 180s, [&] {
        for (const auto& member : probe::living_processes()) {
            if (member.session == script->pid() && member.name == "combsweep") {
                program = member.pid;
            }
        }
        return program != 0;
    })) << "combsweep never started";
    std::optional<std::string> display;
    ASSERT_TRUE(probe::poll_until(probe::clock::now() + 10s, [&] {
        display = probe::environment_of(program, "DISPLAY");
        return display.has_value();
    }));
    {
        // Once its window is up, stop it before its last row: the window is there, the sweep never ends.
        const probe::connection x(*display);
        ASSERT_TRUE(probe::find_window(x.get(), "combsweep", probe::clock::now() + 5s).has_value())
            << "no combsweep window on " << *display;
        ASSERT_EQ(kill(program, SIGSTOP), 0);
    }
    const bool said = probe::poll_until(probe::clock::now() + 60s, [&] {
        return script->output().find("the sweep did not finish within 5 s") != std::string::npos;
    });
    kill(program, SIGCONT);  // let it see the Escape it was sent, as the script ends
    EXPECT_TRUE(said) << script->output();
    expect_status(*script, 1);
    expect_nothing_left(script->pid());
    EXPECT_FALSE(std::filesystem::exists(work_ + "/picture.png"));
}

TEST_F(run_script, interrupted_with_ctrl_c_ends_with_status_130_and_leaves_nothing_running) {
    auto script = start({}, {"COMBSWEEP_PNG=" + work_ + "/picture.png"});
    // Ctrl-C once the program is up: the terminal sends SIGINT to the whole foreground group.
    const bool program_up = probe::poll_until(probe::clock::now() + 180s, [&] {
        const auto members = probe::session_members(script->pid());
        return std::any_of(members.begin(), members.end(),
                           [](const std::string& member) { return member.find("(combsweep)") != std::string::npos; });
    });
    ASSERT_TRUE(program_up) << "combsweep never started";
    ASSERT_EQ(kill(-script->pid(), SIGINT), 0);

    expect_status(*script, 130);
    expect_nothing_left(script->pid());
}

TEST_F(run_script, on_a_display_that_answers_runs_combsweep_there_and_hands_back_its_status_0) {
    const probe::xvfb server(24);
    const probe::connection x(server.display_name());
    auto script = start({}, {"COMBSWEEP_PNG=" + work_ + "/picture.png"}, server.display_name());
    const auto window = probe::find_window(x.get(), "combsweep", probe::clock::now() + 180s);
    ASSERT_TRUE(window.has_value()) << "no combsweep window on " << server.display_name();
    probe::focus(x.get(), *window);
    probe::send_escape(x.get(), true);
    expect_status(*script, 0);
    probe::send_escape(x.get(), false);
    expect_nothing_left(script->pid());
    EXPECT_FALSE(std::filesystem::exists(work_ + "/picture.png")) << "a desktop run saves no picture";
}

}  // namespace

namespace {

// The tools that a system other than Debian has, as links in a directory of their own, to
// be the whole PATH: the shell and its utilities, the build tools, pkg-config, Xvfb and what
// it runs. No apt-get, dpkg-query or dpkg. `leave_out` is one not to link.
std::string other_system_path(const std::string& directory, const std::string& leave_out) {
    const char* tools[] = {
        "bash",  "sh",   "env",     "cat",      "cp",       "mkdir",    "mktemp", "rm",         "rmdir", "mv",
        "ln",    "ls",   "dirname", "basename", "readlink", "realpath", "nproc",  "sed",        "grep",  "awk",
        "tail",  "head", "sort",    "tr",       "cut",      "wc",       "touch",  "chmod",      "find",  "xargs",
        "sleep", "kill", "date",    "tee",      "cmp",      "id",       "uname",  "make",       "cmake", "c++",
        "g++",   "gcc",  "cc",      "as",       "ld",       "ar",       "ranlib", "pkg-config", "Xvfb",  "xkbcomp"};
    std::filesystem::create_directories(directory);
    for (const char* tool : tools) {
        if (tool == leave_out) {
            continue;
        }
        for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin"}) {
            const std::filesystem::path found = std::filesystem::path(dir) / tool;
            if (std::filesystem::exists(found)) {
                std::filesystem::create_symlink(found, std::filesystem::path(directory) / tool);
                break;
            }
        }
    }
    return directory;
}

// On a system without Debian's package tools.
struct elsewhere_case {
    const char* name;
    const char* leave_out;  // a tool the system lacks, or "" for none
    int status;
    const char* says;
};

void PrintTo(const elsewhere_case& c, std::ostream* out) {
    *out << c.name;
}

class run_script_elsewhere : public run_script, public testing::WithParamInterface<elsewhere_case> {};

TEST_P(run_script_elsewhere, installs_nothing_and_names_what_is_missing_or_builds_and_runs) {
    const elsewhere_case& c = GetParam();
    const std::string path = other_system_path(work_ + "/bin", c.leave_out);
    const std::string build = work_ + "/build";
    const std::string png = work_ + "/combsweep.png";
    auto script = start({}, {"PATH=" + path, "COMBSWEEP_BUILD_DIR=" + build, "COMBSWEEP_PNG=" + png});
    expect_status(*script, c.status);
    expect_nothing_left(script->pid());
    const std::string output = script->output();
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    if (c.status == 0) {
        expect_valid_png(png);
    } else {
        EXPECT_FALSE(std::filesystem::exists(build)) << "something was built before the check failed";
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// On Debian, with something missing that cannot be installed.
struct install_case {
    const char* name;
    bool as_nobody;  // run as the user nobody, who has no sudo, rather than as root
    const char* says;
};

void PrintTo(const install_case& c, std::ostream* out) {
    *out << c.name;
}

class run_script_install : public run_script, public testing::WithParamInterface<install_case> {};

TEST_P(run_script_install, a_package_that_cannot_be_installed_ends_the_run_with_status_1_saying_so) {
    const install_case& c = GetParam();
    // A system with Debian's tools but without CMake, whose apt-get fails as a locked or
    // unreachable archive makes it fail; and, run as nobody, without sudo.
    const std::string path = other_system_path(work_ + "/bin", "cmake");
    std::ofstream(work_ + "/bin/dpkg-query") << "#!/bin/sh\nexit 1\n";  // nothing is installed
    std::ofstream(work_ + "/bin/apt-get") << "#!/bin/sh\necho 'apt-get was run' >&2\n"
                                          << "echo 'E: Could not get lock /var/lib/apt/lists/lock' >&2\nexit 100\n";
    std::filesystem::permissions(work_ + "/bin/dpkg-query", std::filesystem::perms::all);
    std::filesystem::permissions(work_ + "/bin/apt-get", std::filesystem::perms::all);
    // The scripts where nobody can read them, as the clone may be in a private directory.
    const std::string tree = work_ + "/tree";
    std::filesystem::create_directories(tree + "/scripts");
    for (const char* file : {"scripts/run", "scripts/lib.sh", "CMakeLists.txt"}) {
        std::filesystem::copy_file(std::string(COMBSWEEP_SOURCE_DIR) + "/" + file, tree + "/" + file);
    }
    std::filesystem::permissions(work_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);

    probe::launch how;
    how.new_session = true;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = {"PATH=" + path, "COMBSWEEP_BUILD_DIR=" + work_ + "/build", "COMBSWEEP_PNG=" + work_ + "/x.png"};
    std::vector<std::string> argv{"bash", tree + "/scripts/run"};
    if (c.as_nobody) {
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    probe::process script(argv, how);
    expect_status(script, 1);
    const std::string output = script.output();
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    EXPECT_EQ(output.find("building in"), std::string::npos) << "it went on to build:\n" << output;
    EXPECT_FALSE(std::filesystem::exists(work_ + "/build"));
    if (c.as_nobody) {
        EXPECT_EQ(output.find("apt-get was run"), std::string::npos) << "it tried apt-get without a way to root";
    }
}

INSTANTIATE_TEST_SUITE_P(on_debian, run_script_install,
                         testing::Values(install_case{"apt_get_fails", false,
                                                      "could not install cmake: apt-get update failed"},
                                         install_case{"neither_root_nor_sudo", true,
                                                      "cannot install cmake: this is not root and there is no sudo"}),
                         [](const testing::TestParamInfo<install_case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    without_apt, run_script_elsewhere,
    testing::Values(elsewhere_case{"a_tool_missing", "Xvfb", 1,
                                   "Xvfb, the virtual X server: xvfb (Debian, Ubuntu), xorg-x11-server-Xvfb (Fedora), "
                                   "xorg-server-xvfb (Arch), xorg-x11-server-Xvfb (openSUSE)"},
                    elsewhere_case{"everything_there", "", 0, "saved the finished picture to"}),
    [](const testing::TestParamInfo<elsewhere_case>& info) { return std::string(info.param.name); });

}  // namespace
