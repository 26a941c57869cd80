// A Wayland session of a compositor nested in an Xvfb of its own, as a
// desktop's compositor runs in a window on another's: GNOME's mutter (drawn
// with Mesa's software renderer), or weston with its X11 backend (drawn with
// pixman). Either draws its output into an X window there, so that pictures
// of the output are read from that window, and keys sent through XTEST to
// that window reach the Wayland window that it has given the keyboard.
// Neither draws frames for Wayland windows: a program's frame is its own
// (libdecor's). mutter's output's scale is set as mutter's own tests set it,
// for its nested backend's one monitor.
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

enum class compositor { mutter, weston };

// The compositor's name, as its program is named.
const char* name_of(compositor which);

// Why there can be no session of `which` here ("" where there can be): the compositor, or what it
// runs with (a session bus for mutter), missing.
std::string nested_session_missing(compositor which);

// The compositor, nested (mutter with a session bus of its own); ended, with its runtime directory
// and its X server, with the object.
class nested_session {
public:
    // Starts it, its output `width` x `height` pixels at `scale` (mutter's alone: weston's is 1),
    // and waits for its socket, its window and its desktop drawn there; throws std::runtime_error
    // if it does not start.
    explicit nested_session(compositor which, int width = 800, int height = 600, int scale = 1);
    ~nested_session();
    nested_session(const nested_session&) = delete;
    nested_session& operator=(const nested_session&) = delete;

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
    std::unique_ptr<process> compositor_;
    Window output_ = 0;
};

}  // namespace probe
