// Animated PNG files (APNG), written with zlib: every frame exact, as PNG
// keeps every pixel, however many colours the frames hold. Browsers show
// them as animations; a viewer without APNG shows a still picture of its own,
// which is not one of the frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

// One frame: the part of the picture it changes (a rectangle, RGB, three bytes a
// pixel, row by row), drawn over the frame before it, and how long it shows.
struct apng_frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    int delay_ms = 0;
};

// Writes a `width` x `height` animation of `frames` to `path`, played over and
// over, with `still` (RGB, the whole picture) as what a viewer without APNG
// shows. The first frame must cover the whole picture, and every frame lie
// within it. False on failure, with what was written of `path` removed.
bool write_apng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& still,
                const std::vector<apng_frame>& frames);

}  // namespace probe
