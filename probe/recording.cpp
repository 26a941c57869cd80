#include "recording.h"

#include <signal.h>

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

box changed_part(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now) {
    box found;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            if (before[at] != now[at] || before[at + 1] != now[at + 1] || before[at + 2] != now[at + 2]) {
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found;
}

// The part `part` of a whole picture `rgb`, as a frame.
apng_frame frame_of(const std::vector<std::uint8_t>& rgb, const box& part) {
    apng_frame frame;
    frame.x = part.left;
    frame.y = part.top;
    frame.width = part.right - part.left + 1;
    frame.height = part.bottom - part.top + 1;
    for (int y = part.top; y <= part.bottom; ++y) {
        const auto row = rgb.begin() + (static_cast<std::ptrdiff_t>(y) * width + part.left) * 3;
        frame.rgb.insert(frame.rgb.end(), row, row + static_cast<std::ptrdiff_t>(frame.width) * 3);
    }
    return frame;
}

int milliseconds(clock::duration d) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

recording record_sweep(Display* display, Window window, pid_t program, const recording_options& how) {
    recording result;
    const auto start = clock::now();
    const auto deadline = start + how.bound;
    std::vector<std::uint8_t> shown;  // the picture as the last kept frame leaves it
    clock::time_point shown_since{};  // when the last kept frame was taken
    bool last_row_seen = false;
    bool stopped = false;
    bool held_up = false;
    clock::time_point resume_at{};
    window_reader reader(display, window);
    for (long k = 0; clock::now() < deadline; ++k) {
        // A steady rate: frame k is due k intervals after the start, whenever the one before was done.
        std::this_thread::sleep_until(start + k * how.interval);
        const auto taken = clock::now();
        const auto pixels = reader.read();
        auto rgb = to_rgb(display, window, pixels);
        ++result.pictures_taken;
        if (stopped && taken >= resume_at) {
            kill(program, SIGCONT);
            stopped = false;
        }
        if (how.hold_up_at_row > 0 && !held_up &&
            row_drawn({pixels.begin() + static_cast<std::ptrdiff_t>(how.hold_up_at_row) * width,
                       pixels.begin() + static_cast<std::ptrdiff_t>(how.hold_up_at_row + 1) * width},
                      how.hold_up_at_row, 24)) {
            kill(program, SIGSTOP);  // its timer thread too: the ticks it misses pile up as a backlog
            stopped = held_up = true;
            resume_at = taken + how.hold_up;
        }
        if (result.frames.empty()) {
            result.frames.push_back({0, 0, width, height, rgb, 0});
            shown = std::move(rgb);
            shown_since = taken;
            continue;
        }
        const box part = changed_part(shown, rgb);
        if (part.empty()) {
            // Finished once the last row has shown and a frame after it changed nothing.
            if (last_row_seen && !stopped) {
                result.finished = true;
                break;
            }
            continue;
        }
        result.frames.back().delay_ms = milliseconds(taken - shown_since);
        result.frames.push_back(frame_of(rgb, part));
        shown = std::move(rgb);
        shown_since = taken;
        last_row_seen = last_row_seen || row_drawn({pixels.end() - width, pixels.end()}, height - 1, 24);
    }
    if (stopped) {
        kill(program, SIGCONT);
    }
    result.frames.back().delay_ms = how.hold_ms;
    return result;
}

}  // namespace probe
