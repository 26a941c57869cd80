#include "recording.h"

#include <algorithm>
#include <thread>

#include "picture.h"
#include "window.h"

namespace probe {
namespace {

// The smallest rectangle holding every pixel in which `now` differs from `before`; empty if none.
struct box {
    int left = width;
    int top = height;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

box changed_part(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& now) {
    box found;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (before[row + static_cast<std::size_t>(x)] != now[row + static_cast<std::size_t>(x)]) {
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found;
}

// The part `part` of a whole picture of raw values, as a frame of RGB.
apng_frame frame_of(Display* display, Window window, const std::vector<std::uint32_t>& pixels, const box& part) {
    apng_frame frame;
    frame.x = part.left;
    frame.y = part.top;
    frame.width = part.right - part.left + 1;
    frame.height = part.bottom - part.top + 1;
    std::vector<std::uint32_t> inside;
    for (int y = part.top; y <= part.bottom; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + part.left;
        inside.insert(inside.end(), row, row + frame.width);
    }
    frame.rgb = to_rgb(display, window, inside);
    return frame;
}

// The last row of a picture of raw values that shows its comb, 0 if none does.
int last_row_drawn(const std::vector<std::uint32_t>& pixels) {
    for (int y = height - 1; y > 0; --y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        if (row_drawn({row, row + width}, y, 24)) {
            return y;
        }
    }
    return 0;
}

// `d` in whole milliseconds, rounded to the nearest.
long milliseconds(clock::duration d) {
    return static_cast<long>(std::chrono::round<std::chrono::milliseconds>(d).count());
}

}  // namespace

recording record_sweep(Display* display, Window window, pid_t program, const recording_options& how) {
    recording result;
    const auto start = clock::now();
    const auto deadline = start + how.bound;
    std::vector<std::uint32_t> shown;  // the picture as the frames kept so far leave it
    clock::time_point first_taken{};   // when the first frame was taken
    clock::time_point shown_taken{};   // when the last frame kept was taken
    long shown_at_ms = 0;              // the same, in ms since the first
    bool last_row_seen = false;
    bool burst_seen = false;
    int last_row_before = 0;  // the last row drawn in the last picture taken while held
    hold_up stall(program, how.hold_up);
    window_reader reader(display, window);
    for (long k = 0; clock::now() < deadline; ++k) {
        // A steady rate: picture k is due k intervals after the start, whenever the one before was done.
        std::this_thread::sleep_until(start + k * how.interval);
        const auto taken = clock::now();
        auto pixels = reader.read();
        ++result.pictures_taken;
        const bool was_holding = stall.holding();
        stall.update();
        if (how.hold_up_at_row > 0) {
            const int last_row = last_row_drawn(pixels);
            if (was_holding) {
                last_row_before = last_row;
            } else if (stall.begun() && !burst_seen && last_row > last_row_before) {
                // The first picture taken once it went on that shows more (on a busy machine the
                // program may not have run yet at the first): what the loop drew at once.
                burst_seen = true;
                result.burst_from = last_row_before + 1;
                result.burst_to = last_row;
            } else if (!stall.begun() && last_row >= how.hold_up_at_row) {
                stall.begin();
                result.held_at_row = last_row_before = last_row;
            }
        }
        if (result.frames.empty()) {
            first_taken = shown_taken = taken;
            result.frames.push_back(frame_of(display, window, pixels, {0, 0, width - 1, height - 1}));
        } else {
            // Every change since the last frame kept, once it is due: those of the pictures
            // skipped in between are in it too, as they are measured against that frame.
            const box part = changed_part(shown, pixels);
            if (part.empty()) {
                // Finished once the last row has shown and a picture after it changed nothing.
                if (last_row_seen && !stall.holding()) {
                    result.finished = true;
                    break;
                }
                continue;
            }
            // The picture due frame_spacing after the last frame kept, as it was really taken:
            // half an interval of leeway takes it even when it came a little sooner than that
            // after a late one, and never one an interval sooner.
            if (taken - shown_taken < how.frame_spacing - how.interval / 2) {
                continue;
            }
            const long taken_ms = milliseconds(taken - first_taken);
            result.frames.back().delay_ms = static_cast<int>(taken_ms - shown_at_ms);
            result.frames.push_back(frame_of(display, window, pixels, part));
            shown_taken = taken;
            shown_at_ms = taken_ms;
        }
        last_row_seen = last_row_seen || row_drawn({pixels.end() - width, pixels.end()}, height - 1, 24);
        shown = std::move(pixels);
    }
    result.held = stall.held();
    if (!result.frames.empty()) {
        result.frames.back().delay_ms = how.hold_ms;
        result.last_rgb = to_rgb(display, window, shown);
    }
    return result;
}

}  // namespace probe
