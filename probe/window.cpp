#include "window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "picture.h"

namespace probe {
namespace {

// Reports an X protocol error and goes on: Xlib's default would end the whole process.
// A window that goes away while the tree is searched is no error of ours.
int report_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) {
        return 0;
    }
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

// True if `window` is viewable and named `title`.
bool is_named(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same && is_viewable(display, window);
}

// True if the whole of `window` lies on its screen, where its pixels can be read.
bool wholly_on_screen(Display* display, Window window, const XWindowAttributes& attributes) {
    int x = 0;
    int y = 0;
    Window child = 0;
    return XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) != 0 && x >= 0 && y >= 0 &&
           x + attributes.width <= WidthOfScreen(attributes.screen) &&
           y + attributes.height <= HeightOfScreen(attributes.screen);
}

// True if `window` is the program's: named `title`, viewable at its full 640x480 size
// (under a window manager it may show before its resize has been applied) and wholly
// on the screen (the Windows build's window first shows off it, before it is moved).
bool is_program_window(Display* display, Window window, const char* title) {
    XWindowAttributes attributes{};
    return is_named(display, window, title) && XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.width == width && attributes.height == height && wholly_on_screen(display, window, attributes);
}

// True if `window` is a message box named `title`: transient for its owner.
bool is_message_box(Display* display, Window window, const char* title) {
    Window owner = 0;
    return is_named(display, window, title) && XGetTransientForHint(display, window, &owner) != 0 && owner != 0;
}

// Searches the tree below `parent`, depth first, for a window that `matches` says is the one.
template <class test>
std::optional<Window> search_below(Display* display, Window parent, const char* title, test matches) {
    Window root_return = 0;
    Window parent_return = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root_return, &parent_return, &children, &count) == 0) {
        return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        found = matches(display, children[i], title) ? std::optional<Window>(children[i])
                                                     : search_below(display, children[i], title, matches);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

connection::connection(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display_name);
    }
    XSetErrorHandler(report_x_error);
}

connection::~connection() {
    XCloseDisplay(display_);
}

std::optional<Window> find_window(Display* display, const char* title, clock::time_point deadline,
                                  std::chrono::microseconds pause) {
    std::optional<Window> found;
    poll_until(
        deadline,
        [&] {
            found = search_below(display, DefaultRootWindow(display), title, is_program_window);
            return found.has_value();
        },
        pause);
    return found;
}

std::optional<Window> find_message_box(Display* display, const char* title, clock::time_point deadline) {
    std::optional<Window> found;
    poll_until(deadline, [&] {
        found = search_below(display, DefaultRootWindow(display), title, is_message_box);
        return found.has_value();
    });
    return found;
}

bool is_viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::string window_class(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return "";
    }
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

int window_depth(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes.depth;
}

std::vector<std::uint32_t> read_pixels(Display* display, Window window) {
    return read_rows(display, window, 0, height);
}

std::vector<std::uint32_t> read_rows(Display* display, Window window, int top, int rows) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * rows);
    XImage* image = XGetImage(display, window, 0, top, width, rows, AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return pixels;
}

std::vector<std::uint8_t> to_rgb(Display* display, Window window, const std::vector<std::uint32_t>& pixels) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const Visual* visual = attributes.visual;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    // Scales the bits of `pixel` under `mask` to 0..255.
    auto channel = [](std::uint32_t pixel, unsigned long mask) -> std::uint8_t {
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) {
            ++shift;
        }
        const unsigned long top = mask >> shift;
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / top);
    };
    for (const std::uint32_t pixel : pixels) {
        rgb.push_back(channel(pixel, visual->red_mask));
        rgb.push_back(channel(pixel, visual->green_mask));
        rgb.push_back(channel(pixel, visual->blue_mask));
    }
    return rgb;
}

void focus(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void send_key(Display* display, KeySym key, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
}

void send_escape(Display* display, bool down) {
    send_key(display, XK_Escape, down);
}

}  // namespace probe
