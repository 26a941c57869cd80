// combsweep-snapshot PROGRAM OUT.png [SECONDS]
//
// Runs PROGRAM (combsweep) in a private Xvfb at 24 bits, waits until the sweep
// has drawn its last row (at most SECONDS, default 60, for the window and as
// long again for the sweep), saves the window as a PNG file, presses Escape
// and ends with the program's own exit status. A run that leaves no picture is
// a failure: a program that ends before its window appears hands on its own
// status, or 1 if that was 0. Used by scripts/run when there is no desktop to
// show the window on.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "picture.h"
#include "png_file.h"
#include "process.h"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM OUT.png [SECONDS]\n", argv[0]);
        return 2;
    }
    const double seconds = argc == 4 ? parse_seconds(argv[3]) : 60;
    if (seconds < 0) {
        std::fprintf(stderr, "combsweep-snapshot: '%s' is not a positive number of seconds\n", argv[3]);
        return 2;
    }
    const auto bound = std::chrono::duration_cast<probe::clock::duration>(std::chrono::duration<double>(seconds));
    try {
        const probe::xvfb server(24);
        const auto outcome = probe::run_sweep(argv[1], server.display_name(), bound);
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
        if (!outcome.finished) {
            std::fprintf(stderr, "combsweep-snapshot: the sweep did not finish within %g s\n", seconds);
            return 1;
        }
        if (!probe::write_png(argv[2], {probe::width, probe::height, outcome.rgb})) {
            std::fprintf(stderr, "combsweep-snapshot: cannot write %s\n", argv[2]);
            return 1;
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
