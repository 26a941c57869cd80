// An X server under a Wayland compositor, as most current Linux desktops run
// X11 programs: weston with XWayland. weston runs on its X11 backend inside a
// private Xvfb, which gives it a seat with a real keyboard: keys typed into
// that Xvfb reach X11 programs the way a person's keys do, through the
// compositor's keyboard focus (weston's headless backend has no seat at all).
#pragma once

#include <memory>
#include <string>

#include "process.h"
#include "xvfb.h"

namespace probe {

// weston with --xwayland; ended, with its runtime directory and its Xvfb, with the object.
class xwayland {
public:
    // Starts weston and waits until it names the X display it serves; throws std::runtime_error otherwise.
    xwayland();
    ~xwayland();
    xwayland(const xwayland&) = delete;
    xwayland& operator=(const xwayland&) = delete;

    // The display that XWayland serves, for X11 programs.
    const std::string& display_name() const { return name_; }
    // The display on which weston's seat takes its keyboard: where a person types.
    const std::string& seat_display() const { return host_.display_name(); }

private:
    xvfb host_;
    std::string runtime_dir_;
    std::unique_ptr<process> compositor_;
    std::string name_;
};

}  // namespace probe
