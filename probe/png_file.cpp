/*
 * Moves RGB pictures to and from PNG files through two libpng interfaces. Writing goes row by row,
 * with library errors arriving by longjmp and ending as a false result; reading uses the
 * simplified png_image calls and turns their failures into exceptions. to_values then packs the
 * bytes into one word per pixel.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace probe {
namespace {

using file_ptr = std::unique_ptr<FILE, int (*)(FILE*)>;

}  // namespace

bool write_png(const std::string& path, const rgb_image& image) {
    // The row pointers below are computed from width and height, so the buffer must match them
    // exactly: 640x480 needs 921600 bytes.
    if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
        return false;
    }
    file_ptr file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // If either structure cannot be created, info stays null, writing is skipped and the common
    // cleanup below still runs.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;  // set between setjmp and a longjmp that libpng may make
    // libpng reports its errors by longjmp back here; nothing with a destructor lives between.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {  // NOLINT(cert-err52-cpp)
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y) {
            png_write_row(png, &image.rgb[static_cast<std::size_t>(y) * image.width * 3]);
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes and can itself fail, so it counts towards success.
    // It comes first in the expression so that the file is closed even after a failed write, and
    // release() keeps file_ptr from closing it twice.
    written = std::fclose(file.release()) == 0 && written;
    if (!written) {
        std::remove(path.c_str());
    }
    return written;
}

rgb_image read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + " as a PNG file: " + image.message);
    }
    // Only the header has been read here, so an oversized claim is refused before memory is
    // reserved; the limit allows 4096 * 4096 * 3 bytes, about 50 million.
    if (image.width > max_png_side || image.height > max_png_side) {
        const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        png_image_free(&image);
        throw std::runtime_error(path + " claims to be " + size + " pixels, more than the " +
                                 std::to_string(max_png_side) + " a side that is read");
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from it.
    image.format = PNG_FORMAT_RGB;
    rgb_image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot read the pixels of " + path + ": " + message);
    }
    return out;
}

std::vector<std::uint32_t> to_values(const rgb_image& image) {
    std::vector<std::uint32_t> values(image.rgb.size() / 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Bytes 0x12, 0x34, 0x56 become 0x123456; the top byte stays 0.
        values[i] =
            (std::uint32_t{image.rgb[3 * i]} << 16) | (std::uint32_t{image.rgb[3 * i + 1]} << 8) | image.rgb[3 * i + 2];
    }
    return values;
}

}  // namespace probe
