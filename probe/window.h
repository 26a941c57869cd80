// The program's window on an X server, seen from the outside: found wherever
// it sits in the window tree, read back pixel by pixel, and given keys
// through XTEST.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace probe {

// A client connection to a display; closed with the object.
class connection {
public:
    explicit connection(const std::string& display_name);
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
};

// The window named `title` anywhere below the root (a window manager puts it
// inside a frame of its own), once it is viewable at 640x480; nothing by `deadline`.
std::optional<Window> find_window(Display* display, const char* title, clock::time_point deadline,
                                  std::chrono::microseconds pause = std::chrono::milliseconds(2));

// The same for a window of `window_width` x `window_height`.
std::optional<Window> find_window_sized(Display* display, const char* title, int window_width, int window_height,
                                        clock::time_point deadline,
                                        std::chrono::microseconds pause = std::chrono::milliseconds(2));

// A viewable message box named `title`: a window of that name that is transient
// for another one (its owner), once there is one; nothing by `deadline`.
std::optional<Window> find_message_box(Display* display, const char* title, clock::time_point deadline);

// True while `window` is mapped and all its ancestors are.
bool is_viewable(Display* display, Window window);

// The class of the window (WM_CLASS), "" if it has none.
std::string window_class(Display* display, Window window);

// The window's depth as the server reports it: the significant bits of a pixel,
// not the bits it is stored in (24 for a TrueColor window whose pixels take 32).
int window_depth(Display* display, Window window);

// Every pixel of the window's 640x480 area as raw pixel values, row by row.
std::vector<std::uint32_t> read_pixels(Display* display, Window window);

// Every pixel of the window's `area_width` x `area_height` area, the same way.
std::vector<std::uint32_t> read_area(Display* display, Window window, int area_width, int area_height);

// Rows top to top + rows - 1 of the window's 640x480 area, the same way.
std::vector<std::uint32_t> read_rows(Display* display, Window window, int top, int rows);

// Reads the whole 640x480 area of one window again and again, fast: through shared
// memory (MIT-SHM) where the server offers it, else as read_pixels does.
class window_reader {
public:
    window_reader(Display* display, Window window);
    ~window_reader();
    window_reader(const window_reader&) = delete;
    window_reader& operator=(const window_reader&) = delete;

    // Every pixel as raw pixel values, row by row.
    std::vector<std::uint32_t> read();

private:
    Display* display_;
    Window window_;
    XImage* image_ = nullptr;  // the shared image, when there is one
    struct shm_segment;
    std::unique_ptr<shm_segment> segment_;
};

// Raw pixel values read back, turned into 8-bit RGB triples through the visual.
std::vector<std::uint8_t> to_rgb(Display* display, Window window, const std::vector<std::uint32_t>& pixels);

// Moves the pointer into `window` and gives it the input focus, as there is no window manager to do it.
void focus(Display* display, Window window);

// Presses or releases a key through XTEST, for whichever window has the focus.
void send_key(Display* display, KeySym key, bool down);

// Presses or releases Escape so.
void send_escape(Display* display, bool down);

}  // namespace probe
