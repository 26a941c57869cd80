// One whole run of the program as a person sees it: start it, wait for its
// window and its finished picture, read the picture, press Escape, wait for
// the end.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace probe {

// What to run, where, and how the run is driven.
struct sweep_request {
    std::vector<std::string> command;                  // the program and its arguments
    std::string display;                               // the X display it runs on
    std::vector<std::string> environment;              // more NAME=VALUE settings for it
    clock::duration bound = std::chrono::seconds(60);  // for the window, the last row and the end, each
    bool set_focus = true;                             // false: Escape goes wherever the window manager put the focus
    std::string keyboard_display;  // where Escape is typed, if not on `display` (a compositor's seat)
    std::string output_file;       // where the program's standard output and error go, if not to ours
    // Called once the window is up, before the last row is awaited (to cover it, or hold the program up).
    std::function<void(Display*, Window, pid_t program)> while_drawing;
};

// What one run of the program on a display came to.
struct sweep_outcome {
    bool window_found = false;
    int pixel_bits = 0;                 // depth of the window as the server reports it (24, 16, 15 or 8)
    bool finished = false;              // the last row was drawn within the bound
    std::vector<std::uint32_t> pixels;  // the whole window, read once the last row was drawn
    std::vector<std::uint8_t> rgb;      // the same pixels as the eye sees them, 8-bit RGB
    std::optional<int> status;          // raw wait status after Escape, or of an end before any window
};

// Runs the request; a program that ends before its window appears is not waited for.
sweep_outcome run_sweep(const sweep_request& request);

// The usual run: `command` (the program and its arguments, or an emulator with the program)
// alone on `display_name`, the probe giving the window the focus.
sweep_outcome run_sweep(const std::vector<std::string>& command, const std::string& display_name,
                        clock::duration bound);

// True once the last row shows, drawn by whichever comb the sweep's skips left it to.
bool last_row_drawn(Display* display, Window window, int pixel_bits);

}  // namespace probe
