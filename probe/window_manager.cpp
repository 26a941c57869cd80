#include "window_manager.h"

#include <X11/Xutil.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "picture.h"
#include "window.h"

namespace probe {

openbox::openbox(const std::string& display) {
    // openbox runs its --startup command once it manages the screen: a window mapped
    // earlier, while it is still taking over, may never be shown.
    char pattern[] = "/tmp/combsweep-openbox.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a directory for openbox");
    }
    const std::string ready = std::string(pattern) + "/ready";
    launch how;
    how.display = display;
    how.silent = true;
    manager_ = std::make_unique<process>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready}, how);
    const bool started = poll_until(clock::now() + std::chrono::seconds(30), [&] {
        return std::filesystem::exists(ready) || manager_->wait_for_exit(clock::duration::zero());
    });
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (!started || manager_->wait_for_exit(clock::duration::zero())) {
        throw std::runtime_error("openbox did not take over " + display);
    }
}

cover::cover(Display* display, Window window) : display_(display) {
    // Where the window's area lies on the screen.
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly there, not where the manager would put it
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    cover_ = XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover_);
    XSync(display, False);
}

cover::~cover() {
    XDestroyWindow(display_, cover_);
    XSync(display_, False);
}

namespace {

// True when the whole 640x480 area of `window` lies inside each of its ancestors: while
// the manager animates a restore, its frame clips the window and the area cannot be read.
bool wholly_inside_ancestors(Display* display, Window window) {
    Window child = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, child, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == 0) {
            return true;
        }
        int x = 0;
        int y = 0;
        Window below = 0;
        XWindowAttributes outer{};
        if (XTranslateCoordinates(display, window, parent, 0, 0, &x, &y, &below) == 0 ||
            XGetWindowAttributes(display, parent, &outer) == 0 || x < 0 || y < 0 || x + width > outer.width ||
            y + height > outer.height) {
            return false;
        }
        child = parent;
    }
}

}  // namespace

bool minimise(Display* display, Window window, clock::duration bound) {
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
    return poll_until(clock::now() + bound, [&] { return !is_viewable(display, window); });
}

bool restore(Display* display, Window window, clock::duration bound) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the request comes from a pager or task bar, that is from the user
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    return poll_until(clock::now() + bound,
                      [&] { return is_viewable(display, window) && wholly_inside_ancestors(display, window); });
}

}  // namespace probe
