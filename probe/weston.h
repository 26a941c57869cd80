// A Wayland session of weston's: headless, drawn with pixman (no GPU), with
// its desktop shell, in a runtime directory of its own, and pictures of its
// output as weston's own screenshooter saves them. weston draws no frames for
// its windows, as GNOME's mutter draws none, and scales its output as it is
// told: at a scale of 2, an output of 640x480 is one of 1280x960 pixels.
// Its headless backend has no seat: no keys reach a window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "png_file.h"
#include "process.h"

namespace probe {

// Why there can be no weston session here ("" where there can be): weston or its screenshooter missing.
std::string weston_session_missing();

// A headless weston; ended, with its runtime directory, with the object.
class weston_session {
public:
    // Starts it, its output `width` x `height` at `scale`, and waits for its socket; throws
    // std::runtime_error if it does not start.
    explicit weston_session(int width = 640, int height = 480, int scale = 1);
    ~weston_session();
    weston_session(const weston_session&) = delete;
    weston_session& operator=(const weston_session&) = delete;

    // What a client of the session needs in its environment (XDG_RUNTIME_DIR, WAYLAND_DISPLAY).
    std::vector<std::string> environment() const;
    // The output as it shows now, in its own pixels, or nothing if the screenshooter saved none.
    std::optional<rgb_image> screenshot() const;

private:
    std::string dir_;
    std::unique_ptr<process> weston_;
};

}  // namespace probe
