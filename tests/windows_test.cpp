// The Windows build (combsweep.exe, made by scripts/build-windows) under Wine
// in a private X server: the exact picture (run again when a busy machine held
// the sweep up), Escape ending it with status 0 after a valid sweep in every
// run, a refused window reported in the library's message box with status 255,
// each update of the window copying only what was drawn since the last, and a
// valid sweep under CPU contention.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "busy_machine.h"
#include "process.h"
#include "scratch_dir.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "window.h"
#include "window_manager.h"
#include "wine.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

// The executable under test: this tree's build, or the one COMBSWEEP_WINDOWS_EXE names (another
// system's build of it, say).
std::string windows_exe() {
    const char* named = std::getenv("COMBSWEEP_WINDOWS_EXE");
    return named != nullptr && named[0] != '\0' ? named : COMBSWEEP_EXE;
}

// Each test has its own X server and uses the one prefix, emptied of its processes after the test.
class windows_build : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(windows_exe()))
            << windows_exe() << " is missing: run scripts/build-windows";
    }

    // A run of `exe` under Wine on our display.
    probe::sweep_request wine_run(const std::string& exe = windows_exe()) const {
        probe::sweep_request request;
        request.command = prefix_.command(exe);
        request.display = server_.display_name();
        request.environment = prefix_.environment();
        request.bound = 120s;
        return request;
    }

    // Runs `request` under Wine. Wine's start-up (its server, services and desktop) makes thousands
    // of round trips to its server, and with every core busy at the same priority each waits for
    // a time slice: on 2 cores it took over two minutes. So the machine's busy loops, if it runs
    // any, stop until the program's window shows, and what runs under load is the sweep.
    static probe::sweep_outcome run_under_wine(probe::sweep_request request) {
        const auto drawing = request.while_drawing;
        request.while_drawing = [drawing](Display* display, Window window, pid_t program) {
            resume_busy_loops();
            if (drawing) {
                drawing(display, window, program);
            }
        };
        stop_busy_loops();
        auto outcome = probe::run_sweep(request);
        resume_busy_loops();
        return outcome;
    }

    probe::xvfb server_{24};
    probe::wine_prefix prefix_{COMBSWEEP_WINE_PREFIX, COMBSWEEP_WINE};
};

TEST_F(windows_build, draws_the_closed_form_picture_in_its_window_and_ends_with_status_0_on_escape) {
    auto request = wine_run();
    std::string window_class;
    request.while_drawing = [&](Display* display, Window window, pid_t) {
        window_class = probe::window_class(display, window);
    };
    expect_exact_sweep([&] {
        window_class.clear();
        return run_under_wine(request);
    });
    EXPECT_EQ(window_class, "combsweep.exe");
}

// Where Escape is pressed, and how often.
struct escape_case {
    const char* name;
    bool window_manager;  // openbox gives the focus; without one the probe does
    int runs;
};

void PrintTo(const escape_case& c, std::ostream* out) {
    *out << c.name;
}

class windows_escape : public windows_build, public testing::WithParamInterface<escape_case> {};

TEST_P(windows_escape, ends_it_with_status_0_in_every_run) {
    const escape_case& c = GetParam();
    std::unique_ptr<probe::openbox> manager;
    if (c.window_manager) {
        manager = std::make_unique<probe::openbox>(server_.display_name());
    }
    for (int run = 1; run <= c.runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto request = wine_run();
        request.set_focus = !c.window_manager;
        expect_valid_sweep(run_under_wine(request));
        if (HasFailure()) {
            return;  // one run that hangs is enough; more would only take their bound each
        }
    }
}

INSTANTIATE_TEST_SUITE_P(where, windows_escape,
                         testing::Values(escape_case{"under_openbox", true, 4},
                                         escape_case{"without_a_window_manager", false, 3}),
                         [](const testing::TestParamInfo<escape_case>& info) { return std::string(info.param.name); });

TEST_F(windows_build, a_refused_window_is_reported_in_a_message_box_with_the_library_text_and_status_255) {
    // The library reads allegro.cfg beside the executable. This one makes it open its window
    // through DirectDraw overlays, which Wine does not have: the window is refused.
    const scratch_dir dir("refused");
    std::filesystem::copy_file(windows_exe(), dir / "combsweep.exe");
    std::ofstream(dir / "allegro.cfg") << "[graphics]\ngfx_cardw = DXOV\n";

    probe::launch how;
    how.display = server_.display_name();
    how.environment = prefix_.environment("-all,trace+msgbox");  // Wine traces the text of each message box
    how.capture_output = true;
    how.capture_errors = true;
    probe::process program(prefix_.command(dir / "combsweep.exe"), how);
    const probe::connection x(server_.display_name());
    const auto box = probe::find_message_box(x.get(), "combsweep", probe::clock::now() + 120s);
    ASSERT_TRUE(box.has_value()) << "no message box appeared";
    EXPECT_FALSE(probe::find_window(x.get(), "combsweep", probe::clock::now()).has_value()) << "a window was opened";
    probe::focus(x.get(), *box);
    probe::send_key(x.get(), XK_Return, true);
    probe::send_key(x.get(), XK_Return, false);
    expect_exit_status(program.wait_for_exit(60s), 255);
    const std::string output = program.output();
    EXPECT_NE(output.find("MSGBOX_OnInit L\"Overlays not supported\""), std::string::npos) << output;
}

// The rows that the window updater copied to the screen in all, from Wine's trace of each
// Blt onto the primary surface: "ddraw_surface2_Blt ... src_rect (left,top)-(right,bottom)".
long rows_copied(const std::string& trace, long& updates) {
    static const std::regex blit(R"(ddraw_surface2_Blt .*src_rect \((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\))");
    long rows = 0;
    updates = 0;
    std::istringstream lines(trace);
    std::smatch rect;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, rect, blit)) {
            rows += std::stol(rect[4].str()) - std::stol(rect[2].str());
            ++updates;
        }
    }
    return rows;
}

TEST_F(windows_build, each_update_of_the_window_copies_only_the_lines_drawn_since_the_last) {
    // windows/patches/02: without it the windowed screen's dirty lines are never cleared, so
    // each update copies every line drawn so far, a few hundred on the average. Wine traces
    // each copy into a file (a pipe that no one read while the sweep ran would hold it up).
    const scratch_dir dir("ddraw-trace");
    const std::string trace_file = dir / "trace.txt";
    auto request = wine_run();
    request.environment = prefix_.environment("-all,trace+ddraw");
    request.output_file = trace_file;
    const auto outcome = run_under_wine(request);
    ASSERT_TRUE(outcome.window_found);
    EXPECT_TRUE(outcome.finished) << "the last row was not shown";
    expect_exit_status(outcome.status, 0);
    std::ifstream file(trace_file);
    const std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    long updates = 0;
    const long rows = rows_copied(trace, updates);
    ASSERT_GT(updates, 0) << "Wine traced no update of the window";
    // Each putpixel on the screen updates the line it drew on: one line, or two where a comb
    // ends a line and the next begins.
    EXPECT_LT(rows, 2 * updates) << updates << " updates copied " << rows << " rows";
    std::printf("%ld updates of the window copied %ld rows\n", updates, rows);
}

TEST_F(windows_build, under_cpu_contention_every_row_still_holds_one_comb_and_escape_ends_it) {
    // Two busy processes from the moment the window shows (Wine's start is not what is tested).
    std::optional<probe::cpu_hogs> hogs;
    auto request = wine_run();
    request.while_drawing = [&](Display*, Window, pid_t) { hogs.emplace(2); };
    const probe::judgement judged = expect_valid_sweep(run_under_wine(request));
    std::printf("under contention: %s\n", judged.report.c_str());
}

}  // namespace
