// The program's picture in a picture of a compositor's whole output, at the
// output's scale: shared by the tests that take the output whole (weston's
// screenshooter, mutter's window).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"
#include "png_file.h"

// The box around every black pixel of `values` (`width` x `height`), as left, top, right and
// bottom, inclusive (right and bottom -1 where there is none): the window's black, its corners
// black, where weston's desktop and panel have none, nor mutter's desktop or libdecor's frame.
inline std::array<int, 4> black_box(const std::vector<std::uint32_t>& values, int width, int height) {
    std::array<int, 4> box = {width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] == 0) {
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
        }
    }
    return box;
}

// The picture in `shot` at `scale`, as the values 0xRRGGBB of its 640 x 480 pixels: where the
// black of the window is, each pixel a block of `scale` x `scale` of one value. Nothing, with
// `why` saying so, where there is no such picture.
inline std::optional<std::vector<std::uint32_t>> picture_in_blocks(const probe::rgb_image& shot, int scale,
                                                                   std::string& why) {
    const std::vector<std::uint32_t> values = probe::to_values(shot);
    const std::array<int, 4> box = black_box(values, shot.width, shot.height);
    const int left = box[0];
    const int top = box[1];
    const int right = box[2];
    const int bottom = box[3];
    if (right - left + 1 != probe::width * scale || bottom - top + 1 != probe::height * scale) {
        why = "no window of " + std::to_string(probe::width * scale) + "x" + std::to_string(probe::height * scale) +
              " pixels: the black is " + std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
        return std::nullopt;
    }
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(probe::width) * probe::height);
    long smeared = 0;
    for (int y = 0; y < probe::height; ++y) {
        for (int x = 0; x < probe::width; ++x) {
            const auto at = [&](int dx, int dy) {
                const int row = top + y * scale + dy;
                const int column = left + x * scale + dx;
                return values[static_cast<std::size_t>(row) * static_cast<std::size_t>(shot.width) +
                              static_cast<std::size_t>(column)];
            };
            const std::uint32_t value = at(0, 0);
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    smeared += at(dx, dy) != value ? 1 : 0;
                }
            }
            picture[static_cast<std::size_t>(y) * probe::width + x] = value;
        }
    }
    if (smeared > 0) {
        why = std::to_string(smeared) + " pixels differ from their block's first: the picture was smoothed";
        return std::nullopt;
    }
    return picture;
}
