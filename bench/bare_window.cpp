// bare-window: the floor for the benchmark. A plain Xlib program that maps a
// 640x480 window, draws the one row that combsweep draws first (row 1, the
// right comb, pixel value 10) and ends on Escape. Nothing on the same display
// can start, show a row or end faster than this.
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

constexpr int width = 640;
constexpr int height = 480;

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bare-window: cannot open the display\n");
        return 255;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                              BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window, "bare-window");
    XSelectInput(display, window, ExposureMask | KeyPressMask);
    XMapWindow(display, window);

    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 10);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            for (int k = 0; k < 11; ++k) {
                XDrawPoint(display, window, gc, width - 1 - 20 * k, 1);
            }
            XFlush(display);
        } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) {
            break;
        }
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
