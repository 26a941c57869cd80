#include "apng_file.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

namespace probe {
namespace {

void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// Appends a chunk: its length, type, data and the CRC of type and data.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The frame's rows, each after the filter byte 0, compressed as PNG wants them.
std::string compressed_rows(const apng_frame& frame) {
    std::string raw;
    const std::size_t stride = static_cast<std::size_t>(frame.width) * 3;
    for (int y = 0; y < frame.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(frame.rgb.data()) + y * stride, stride);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return "";
    }
    out.resize(size);
    return out;
}

// The fcTL chunk's data: where the frame goes, how long it shows, drawn over what went before.
std::string frame_control(std::uint32_t sequence, const apng_frame& frame) {
    std::string data;
    put32(data, sequence);
    put32(data, static_cast<std::uint32_t>(frame.width));
    put32(data, static_cast<std::uint32_t>(frame.height));
    put32(data, static_cast<std::uint32_t>(frame.x));
    put32(data, static_cast<std::uint32_t>(frame.y));
    put16(data, static_cast<std::uint32_t>(frame.delay_ms));
    put16(data, 1000);  // the delay in milliseconds
    data += '\0';       // dispose: leave the frame as it is
    data += '\0';       // blend: its pixels replace those below
    return data;
}

}  // namespace

bool write_apng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& still,
                const std::vector<apng_frame>& frames) {
    if (width <= 0 || height <= 0 || still.size() != static_cast<std::size_t>(width) * height * 3 || frames.empty() ||
        frames[0].x != 0 || frames[0].y != 0 || frames[0].width != width || frames[0].height != height) {
        return false;
    }
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    chunk(out, "IHDR", header);
    std::string animation;
    put32(animation, static_cast<std::uint32_t>(frames.size()));
    put32(animation, 0);  // played over and over
    chunk(out, "acTL", animation);
    // The still picture comes before the first frame's control chunk: it is not part of the animation.
    const std::string still_rows = compressed_rows({0, 0, width, height, still, 0});
    if (still_rows.empty()) {
        return false;
    }
    chunk(out, "IDAT", still_rows);

    std::uint32_t sequence = 0;
    for (const apng_frame& frame : frames) {
        if (frame.x < 0 || frame.y < 0 || frame.width <= 0 || frame.height <= 0 || frame.x + frame.width > width ||
            frame.y + frame.height > height ||
            frame.rgb.size() != static_cast<std::size_t>(frame.width) * frame.height * 3 || frame.delay_ms < 0 ||
            frame.delay_ms > 65535) {
            return false;
        }
        chunk(out, "fcTL", frame_control(sequence++, frame));
        const std::string rows = compressed_rows(frame);
        if (rows.empty()) {
            return false;
        }
        std::string data;
        put32(data, sequence++);
        chunk(out, "fdAT", data + rows);
    }
    chunk(out, "IEND", "");

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;  // not opened: whatever is at `path` is not ours to remove
    }
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace probe
