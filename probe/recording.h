// Recording the program's window as it draws: frames taken at a steady rate,
// each kept with the time it really showed for, from the window's first
// picture until the finished one has stood still.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <vector>

#include "apng_file.h"
#include "process.h"

namespace probe {

// How a sweep is recorded.
struct recording_options {
    clock::duration interval = std::chrono::milliseconds(10);  // between frames: 100 a second
    int hold_ms = 2000;      // how long the finished picture stands before the animation loops
    int hold_up_at_row = 0;  // if above 0: once this row shows, the program is stopped for a while
    clock::duration hold_up = std::chrono::milliseconds(140);
    clock::duration bound = std::chrono::seconds(60);
};

// What a recording came to: its frames (each after the first the part of the picture that
// changed), how many pictures were taken, and whether the sweep was seen to finish.
struct recording {
    std::vector<apng_frame> frames;
    long pictures_taken = 0;
    bool finished = false;
};

// Records the window of `program`, drawn at 24 bits, until its last row has shown and the
// picture has stood still, or the bound passes. Frames that change nothing are not kept:
// the frame before shows for their time as well.
recording record_sweep(Display* display, Window window, pid_t program, const recording_options& how);

}  // namespace probe
