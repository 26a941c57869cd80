// A real desktop's window manager on a private display, and what a person does
// to a window through it: cover it with another window, minimise and restore it.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "process.h"

namespace probe {

// openbox managing `display`, ready once the object is made; ended with it.
class openbox {
public:
    // Starts it and waits until it has taken over the screen; throws std::runtime_error if it does not.
    explicit openbox(const std::string& display);
    openbox(const openbox&) = delete;
    openbox& operator=(const openbox&) = delete;

private:
    std::unique_ptr<process> manager_;
};

// A plain window laid over the whole of `window` while the object lives.
class cover {
public:
    cover(Display* display, Window window);
    ~cover();
    cover(const cover&) = delete;
    cover& operator=(const cover&) = delete;

private:
    Display* display_;
    Window cover_ = 0;
};

// Asks the window manager to minimise `window`; true once it is no longer viewable.
bool minimise(Display* display, Window window, clock::duration bound);

// Asks the window manager, as a task bar does, to restore and activate `window`; true once it is
// viewable and no longer clipped by its frame.
bool restore(Display* display, Window window, clock::duration bound);

}  // namespace probe
