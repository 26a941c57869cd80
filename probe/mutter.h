// A Wayland session of GNOME's compositor, mutter, nested in an Xvfb of its
// own: mutter draws its output into an X window there, with no GPU (Mesa's
// software renderer), so that pictures of the output are read from that
// window, and keys sent through XTEST to that window reach the Wayland window
// that mutter has given the keyboard. mutter draws no frames for Wayland
// windows: a program's frame is its own (libdecor's). Its output's scale is
// set as mutter's own tests set it, for its nested backend's one monitor.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "png_file.h"
#include "process.h"
#include "window.h"
#include "xvfb.h"

namespace probe {

// Why there can be no mutter session here ("" where there can be): mutter or dbus-run-session missing.
std::string mutter_session_missing();

// mutter, nested, with a session bus of its own; ended, with its runtime directory and its X
// server, with the object.
class mutter_session {
public:
    // Starts it, its output `width` x `height` pixels at `scale`, and waits for its socket, its
    // window and its desktop drawn there; throws std::runtime_error if it does not start.
    explicit mutter_session(int width = 800, int height = 600, int scale = 1);
    ~mutter_session();
    mutter_session(const mutter_session&) = delete;
    mutter_session& operator=(const mutter_session&) = delete;

    // What a client of the session needs in its environment (XDG_RUNTIME_DIR, WAYLAND_DISPLAY).
    std::vector<std::string> environment() const;
    // The output as it shows now, in its own pixels.
    rgb_image screenshot() const;
    // Presses or lets go of `key` (an X keysym), for the Wayland window that has the keyboard.
    void key(KeySym key, bool down) const;

private:
    int width_;
    int height_;
    std::string dir_;
    std::unique_ptr<xvfb> server_;
    std::unique_ptr<connection> display_;
    std::unique_ptr<process> mutter_;
    Window output_ = 0;
};

}  // namespace probe
