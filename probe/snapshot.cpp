// combsweep-snapshot PROGRAM OUT.ppm
//
// Runs PROGRAM (combsweep) in a private Xvfb at 24 bits, waits until the sweep
// has drawn its last row, saves the window as a binary PPM, presses Escape and
// ends with the program's own exit status. Used by scripts/run when there is
// no desktop to show the window on.
#include <sys/wait.h>

#include <cstdio>
#include <exception>

#include "window_probe.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM OUT.ppm\n", argv[0]);
        return 2;
    }
    try {
        const probe::xvfb server(24);
        const auto outcome = probe::run_sweep(argv[1], server.display_name(), std::chrono::seconds(60));
        if (!outcome.window_found) {
            std::fprintf(stderr, "combsweep-snapshot: no combsweep window appeared on %s\n",
                         server.display_name().c_str());
            return 1;
        }
        if (!outcome.finished) {
            std::fprintf(stderr, "combsweep-snapshot: the sweep did not finish in time\n");
            return 1;
        }
        if (!probe::write_ppm(argv[2], outcome.rgb)) {
            std::fprintf(stderr, "combsweep-snapshot: cannot write %s\n", argv[2]);
            return 1;
        }
        if (!outcome.status) {
            std::fprintf(stderr, "combsweep-snapshot: Escape did not end the program\n");
            return 1;
        }
        return WIFEXITED(*outcome.status) ? WEXITSTATUS(*outcome.status) : 128 + WTERMSIG(*outcome.status);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "combsweep-snapshot: %s\n", failure.what());
        return 1;
    }
}
