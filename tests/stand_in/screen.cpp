// The screen that a run's putpixel calls leave, clipped as the library clips.
#include "picture.h"
#include "stand_in.h"

namespace stand_in {

std::vector<std::uint32_t> picture(const std::vector<call>& calls) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(probe::width) * probe::height, 0);
    for (const auto& c : calls) {
        if (c.what == op::putpixel && c.a >= 0 && c.a < probe::width && c.b >= 0 && c.b < probe::height) {
            pixels[static_cast<std::size_t>(c.b) * probe::width + static_cast<std::size_t>(c.a)] =
                static_cast<std::uint32_t>(c.c);
        }
    }
    return pixels;
}

}  // namespace stand_in
