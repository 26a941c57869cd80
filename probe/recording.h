// Recording the program's window as it draws: pictures taken at a steady rate,
// kept as frames at most as often as a browser shows them, each for as long as
// it really showed, from the window's first picture until the finished one has
// stood still.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "apng_file.h"
#include "process.h"

namespace probe {

// How a sweep is recorded.
struct recording_options {
    clock::duration interval = std::chrono::milliseconds(10);  // between pictures taken: 100 a second
    // The time between frames kept. Browsers show a frame whose delay is 10 ms or less for
    // 100 ms, so frames are kept about 20 ms apart, by the times the pictures were really
    // taken (never under 15 ms: half an interval's leeway), each holding every change made
    // since the frame before.
    clock::duration frame_spacing = std::chrono::milliseconds(20);
    int hold_ms = 2000;      // how long the finished picture stands before the animation loops
    int hold_up_at_row = 0;  // if above 0: once this row shows, the program is stopped for a while
    clock::duration hold_up = std::chrono::milliseconds(140);
    clock::duration bound = std::chrono::seconds(60);
};

// What a recording came to: its frames (each after the first the part of the picture that
// changed), the last picture taken (the finished one, once the sweep was seen to finish),
// how many pictures were taken, and whether the sweep was seen to finish.
struct recording {
    std::vector<apng_frame> frames;
    std::vector<std::uint8_t> last_rgb;
    long pictures_taken = 0;
    bool finished = false;
    // With hold_up_at_row: the last row that showed when the program was stopped (-1 if it was
    // not), and how long it was stopped; the rows that the first picture after it went on to show
    // more showed and the one before did not, `burst_from` to `burst_to` (none if `burst_to` is
    // less: no picture showed more).
    int held_at_row = -1;
    clock::duration held{};
    int burst_from = 0;
    int burst_to = -1;
};

// Records the window of `program`, drawn at 24 bits, until its last row has shown and the
// picture has stood still, or the bound passes. Pictures that change nothing, or are taken
// sooner than `frame_spacing` (less half an interval) after the last frame kept, are not
// kept as frames of their own: the frame before shows for their time as well. Each frame's delay is the difference
// of the times, rounded to milliseconds since the first frame, at which it and the next
// were taken, so that the rounding does not add up.
recording record_sweep(Display* display, Window window, pid_t program, const recording_options& how);

}  // namespace probe
