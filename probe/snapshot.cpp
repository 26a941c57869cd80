// combsweep-snapshot [--record [--hold-up-at ROW [--hold-up-for MS]]] PROGRAM OUT.png [SECONDS]
//
// Runs PROGRAM (combsweep) in a private Xvfb at 24 bits, waits until the sweep
// has drawn its last row (at most SECONDS, default 60, for the window and as
// long again for the sweep), saves the window as a PNG file, presses Escape
// and ends with the program's own exit status. A run that leaves no picture is
// a failure: a program that ends before its window appears hands on its own
// status, or 1 if that was 0. Used by scripts/run when there is no desktop to
// show the window on.
//
// With --record, OUT.png is instead an animated PNG of the window from its
// first picture to the finished one: pictures taken 100 times a second, kept
// as frames about 20 ms apart (browsers show frames of 10 ms for 100 ms),
// each shown for as long as it really was, the finished picture standing for
// 2 s before the animation loops; a viewer without APNG shows the finished
// picture. With --hold-up-at ROW, the program is stopped for 140 ms (or MS,
// 1 to 1000) once row ROW shows, to record how it catches up, and it says how
// long it was stopped, what the first picture after it showed and where the
// finished picture shows a comb skipped (probe/hold_up_words.h): the program
// stops whole, its timer with it, so that no tick is counted here.
//
// It says what the finished picture came to: exact, caught up (a busy machine
// held the sweep up, and it skipped a comb or more as it caught up) or wrong.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "apng_file.h"
#include "hold_up_words.h"
#include "judgement.h"
#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "recording.h"
#include "sweep.h"
#include "xvfb.h"

namespace {

// SECONDS as a positive, finite number, or a negative number if it is not one.
double parse_seconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    const bool valid = end != text && *end == '\0' && errno == 0 && std::isfinite(seconds) && seconds > 0;
    return valid ? seconds : -1;
}

// ROW as a row of the window below the first, or 0 if it is not one.
int parse_row(const char* text) {
    char* end = nullptr;
    const long row = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && row > 0 && row < probe::height ? static_cast<int>(row) : 0;
}

// MS as a length of a hold-up, 1 to 1000 ms, or 0 if it is not one.
int parse_hold_up_ms(const char* text) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && ms >= 1 && ms <= 1000 ? static_cast<int>(ms) : 0;
}

int usage(const char* name) {
    std::fprintf(stderr, "usage: %s [--record [--hold-up-at ROW [--hold-up-for MS]]] PROGRAM OUT.png [SECONDS]\n",
                 name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool record = false;
    probe::recording_options recording;
    std::optional<probe::clock::duration> hold_up_for;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (std::strcmp(argv[at], "--record") == 0) {
            record = true;
        } else if (std::strcmp(argv[at], "--hold-up-at") == 0 && at + 1 < argc && parse_row(argv[at + 1]) > 0) {
            recording.hold_up_at_row = parse_row(argv[++at]);
        } else if (std::strcmp(argv[at], "--hold-up-for") == 0 && at + 1 < argc && parse_hold_up_ms(argv[at + 1]) > 0) {
            hold_up_for = std::chrono::milliseconds(parse_hold_up_ms(argv[++at]));
        } else {
            return usage(argv[0]);
        }
    }
    if ((argc - at != 2 && argc - at != 3) || (recording.hold_up_at_row > 0 && !record) ||
        (hold_up_for && recording.hold_up_at_row == 0)) {
        return usage(argv[0]);
    }
    if (hold_up_for) {
        recording.hold_up = *hold_up_for;
    }
    const char* program = argv[at];
    const char* out = argv[at + 1];
    const double seconds = argc - at == 3 ? parse_seconds(argv[at + 2]) : 60;
    if (seconds < 0) {
        std::fprintf(stderr, "combsweep-snapshot: '%s' is not a positive number of seconds\n", argv[at + 2]);
        return 2;
    }
    const auto bound = std::chrono::duration_cast<probe::clock::duration>(std::chrono::duration<double>(seconds));
    recording.bound = bound;
    try {
        const probe::xvfb server(24);
        probe::sweep_request request;
        request.command = {program};
        request.display = server.display_name();
        request.bound = bound;
        probe::recording recorded;
        if (record) {
            request.while_drawing = [&](Display* display, Window window, pid_t child) {
                recorded = probe::record_sweep(display, window, child, recording);
            };
        }
        const auto outcome = probe::run_sweep(request);
        if (!outcome.window_found) {
            if (outcome.status) {
                const int status = probe::shell_status(*outcome.status);
                std::fprintf(stderr, "combsweep-snapshot: combsweep ended with status %d before its window appeared\n",
                             status);
                return status != 0 ? status : 1;  // no window, no picture: never a success
            }
            std::fprintf(stderr, "combsweep-snapshot: no combsweep window appeared on %s within %g s\n",
                         server.display_name().c_str(), seconds);
            return 1;
        }
        if (!outcome.finished || (record && !recorded.finished)) {
            std::fprintf(stderr, "combsweep-snapshot: the sweep did not finish within %g s\n", seconds);
            return 1;
        }
        // A viewer without APNG shows the finished picture.
        const bool saved = record
                               ? probe::write_apng(out, probe::width, probe::height, recorded.last_rgb, recorded.frames)
                               : probe::write_png(out, {probe::width, probe::height, outcome.rgb});
        if (!saved) {
            std::fprintf(stderr, "combsweep-snapshot: cannot write %s\n", out);
            return 1;
        }
        if (record) {
            std::fprintf(stderr, "combsweep-snapshot: recorded %zu frames of the %ld pictures taken\n",
                         recorded.frames.size(), recorded.pictures_taken);
        }
        // A busy machine may have held the sweep up, and a picture for a page wants to be the undisturbed one.
        const probe::judgement judged = probe::judge(outcome.pixels, outcome.pixel_bits);
        std::fprintf(stderr, "combsweep-snapshot: the finished picture is %s\n", judged.report.c_str());
        if (record && recorded.held_at_row >= 0) {
            const double held_ms = std::chrono::duration<double, std::milli>(recorded.held).count();
            std::fprintf(stderr, "combsweep-snapshot: %s\n",
                         probe::stopped_words(judged, held_ms, recording.hold_up_at_row, recorded.held_at_row,
                                              recorded.burst_from, recorded.burst_to)
                             .c_str());
        }
        if (!outcome.status) {
            std::fprintf(stderr, "combsweep-snapshot: Escape did not end the program\n");
            return 1;
        }
        return probe::shell_status(*outcome.status);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "combsweep-snapshot: %s\n", failure.what());
        return 1;
    }
}
