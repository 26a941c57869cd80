/*
 * Finds a program's windows on an X display, reads their pixels and sends them input. Searches
 * walk the window tree again and again until a match or the deadline. Pixels come back as the
 * server's raw values, by XGetImage or through shared memory, and to_rgb turns them into bytes
 * using the window's visual. The error handler that connection installs lets a failed request come
 * back as a return value, which the functions here test, so a connection should exist before they
 * are used.
 */
#include "window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "picture.h"

namespace probe {
namespace {

// Reports an X protocol error and goes on: Xlib's default would end the whole process.
// A window that goes away while the tree is searched is no error of ours.
int report_x_error(Display* display, XErrorEvent* error) {
    // BadWindow is expected: a window can be destroyed between the query that lists it and the one
    // that asks about it.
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
    // Xlib allocates the name, so it is freed before returning. Viewability is asked last, which
    // saves a request for windows with another name.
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
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the origin is translated to the root. On a screen 800 wide, a window 640 wide
    // passes at x = 160 (160 + 640 = 800) and fails at 161.
    return XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child) != 0 && x >= 0 && y >= 0 &&
           x + attributes.width <= WidthOfScreen(attributes.screen) &&
           y + attributes.height <= HeightOfScreen(attributes.screen);
}

// True if `window` is the program's: named `title`, viewable at its full size of `window_width` x
// `window_height` (under a window manager it may show before its resize has been applied) and wholly
// on the screen (the Windows build's window first shows off it, before it is moved).
bool is_program_window(Display* display, Window window, const char* title, int window_width, int window_height) {
    XWindowAttributes attributes{};
    // The order matters: the attributes are filled by the second test before the later ones read
    // them.
    return is_named(display, window, title) && XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.width == window_width && attributes.height == window_height &&
           wholly_on_screen(display, window, attributes);
}

// True if `window` is a message box named `title`: transient for its owner.
bool is_message_box(Display* display, Window window, const char* title) {
    // The owner tells a box from a main window with the same title; a hint that names no window
    // (0) does not count.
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
    // The list belongs to the caller of XQueryTree and is freed at each level, after the recursion
    // is done with it.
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
    // Xlib keeps one handler for the whole process, so this covers other connections too.
    XSetErrorHandler(report_x_error);
}

connection::~connection() {
    XCloseDisplay(display_);
}

std::optional<Window> find_window(Display* display, const char* title, clock::time_point deadline,
                                  std::chrono::microseconds pause) {
    return find_window_sized(display, title, width, height, deadline, pause);
}

std::optional<Window> find_window_sized(Display* display, const char* title, int window_width, int window_height,
                                        clock::time_point deadline, std::chrono::microseconds pause) {
    // Wraps the size into a test with the three parameters that search_below passes.
    const auto sized = [window_width, window_height](Display* d, Window w, const char* t) {
        return is_program_window(d, w, t, window_width, window_height);
    };
    std::optional<Window> found;
    poll_until(
        deadline,
        [&] {
            // Each attempt starts again from the root, since windows may have appeared, moved or
            // been reparented since the last one. `found` stays empty if no attempt succeeds.
            found = search_below(display, DefaultRootWindow(display), title, sized);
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
    // IsViewable also requires that all the ancestors are mapped; a mapped window in an unmapped
    // frame is not viewable.
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::string window_class(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return "";
    }
    // Copied into a string first, as both of the hint's strings are Xlib's allocations and are
    // freed next.
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

int window_depth(Display* display, Window window) {
    // Zeroed at the start, so a failed query gives a depth of 0.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes.depth;
}

std::vector<std::uint32_t> read_pixels(Display* display, Window window) {
    return read_rows(display, window, 0, height);
}

namespace {

// The pixels of `image` (`rows` rows of `columns`) as raw values, row by row.
std::vector<std::uint32_t> pixels_of(XImage* image, int rows, int columns = width) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(columns) * rows);
    // 32-bit pixels in this machine's byte order, as Xvfb and most servers send them, are copied
    // row by row; anything else goes through XGetPixel, pixel by pixel.
    const std::uint32_t probe_word = 1;
    // Looks at the first byte of the word 1 in memory: it is 1 on a little-endian machine and 0 on
    // a big-endian one.
    const bool lsb_first_machine = *reinterpret_cast<const unsigned char*>(&probe_word) == 1;
    if (image->bits_per_pixel == 32 && (image->byte_order == LSBFirst) == lsb_first_machine) {
        for (int y = 0; y < rows; ++y) {
            // Rows are copied one at a time because bytes_per_line may include padding, while the
            // vector has none.
            std::memcpy(&pixels[static_cast<std::size_t>(y) * columns],
                        image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        sizeof(std::uint32_t) * columns);
        }
        // Clears the bits above the depth, whose content means nothing: depth 24 gives 0xFFFFFF.
        // Depth 32 is handled apart because shifting a 32-bit value by 32 is undefined.
        const std::uint32_t depth_mask = image->depth >= 32 ? 0xFFFFFFFFu : (1u << image->depth) - 1u;
        std::transform(pixels.begin(), pixels.end(), pixels.begin(),
                       [depth_mask](std::uint32_t pixel) { return pixel & depth_mask; });
    } else {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                pixels[static_cast<std::size_t>(y) * columns + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
            }
        }
    }
    return pixels;
}

}  // namespace

std::vector<std::uint32_t> read_rows(Display* display, Window window, int top, int rows) {
    // The rows asked for must lie inside the window and on the screen; otherwise the server
    // answers with an error, the image is null and this throws.
    XImage* image = XGetImage(display, window, 0, top, width, rows, AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    auto pixels = pixels_of(image, rows);
    // Frees the image with its data; the pixels have already been copied out.
    XDestroyImage(image);
    return pixels;
}

std::vector<std::uint32_t> read_area(Display* display, Window window, int area_width, int area_height) {
    XImage* image = XGetImage(display, window, 0, 0, area_width, area_height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    auto pixels = pixels_of(image, area_height, area_width);
    XDestroyImage(image);
    return pixels;
}

struct window_reader::shm_segment {
    XShmSegmentInfo info{};
};

// Sets up an image in memory shared with the server, so that read() need not have the pixels sent
// over the connection. A step that fails here undoes the earlier ones and leaves no image, which
// read() and the destructor check for. The display is borrowed and must stay open until the
// destructor has run.
window_reader::window_reader(Display* display, Window window) : display_(display), window_(window) {
    if (XShmQueryExtension(display) == 0) {
        return;
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    segment_ = std::make_unique<shm_segment>();
    // Created without data first, because the segment's size depends on the bytes_per_line chosen
    // here.
    image_ = XShmCreateImage(display, attributes.visual, static_cast<unsigned int>(attributes.depth), ZPixmap, nullptr,
                             &segment_->info, width, height);
    if (image_ == nullptr) {
        segment_.reset();
        return;
    }
    segment_->info.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height, IPC_CREAT | 0600);
    char* memory = nullptr;
    if (segment_->info.shmid != -1) {
        void* attached = shmat(segment_->info.shmid, nullptr, 0);
        if (attached != reinterpret_cast<void*>(-1)) {  // NOLINT(performance-no-int-to-ptr): shmat's failure value
            memory = static_cast<char*>(attached);
        } else {
            // Nothing is attached, so marking the segment removes it at once; otherwise it would
            // outlive the process.
            shmctl(segment_->info.shmid, IPC_RMID, nullptr);
        }
    }
    if (memory == nullptr) {
        XDestroyImage(image_);
        image_ = nullptr;
        segment_.reset();
        return;
    }
    segment_->info.shmaddr = image_->data = memory;
    segment_->info.readOnly = False;
    XShmAttach(display, &segment_->info);
    // Makes the server handle the attach before the segment is marked for removal.
    XSync(display, False);
    shmctl(segment_->info.shmid, IPC_RMID, nullptr);  // gone once both sides have let go of it
}

window_reader::~window_reader() {
    if (image_ != nullptr) {
        // The server lets go first, and the sync waits for that, before this side unmaps the
        // memory.
        XShmDetach(display_, &segment_->info);
        XSync(display_, False);
        shmdt(segment_->info.shmaddr);
        // The data was the shared mapping, now detached, so the image must not keep a pointer to
        // it when it is destroyed.
        image_->data = nullptr;
        XDestroyImage(image_);
    }
}

std::vector<std::uint32_t> window_reader::read() {
    // Falls back to XGetImage when there is no shared image or when the shared copy fails.
    if (image_ == nullptr || XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) == 0) {
        return read_pixels(display_, window_);
    }
    return pixels_of(image_, height);
}

// The channel masks come from this window's visual, so the pixels must have been read from the
// same window.
std::vector<std::uint8_t> to_rgb(Display* display, Window window, const std::vector<std::uint32_t>& pixels) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const Visual* visual = attributes.visual;
    // How to scale the bits under a channel's mask to 0..255.
    struct channel {
        unsigned long mask;
        int shift = 0;
        unsigned long top = 1;
        explicit channel(unsigned long m) : mask(m) {
            // A mask of zero has no lowest bit to find and the loop would not end; such a channel
            // always gives 0.
            if (mask != 0) {
                while (((mask >> shift) & 1u) == 0) {
                    ++shift;
                }
                top = mask >> shift;
            }
        }
        std::uint8_t operator()(std::uint32_t pixel) const {
            // With the mask 0xF800, shift is 11 and top is 31: a channel value of 31 becomes 255,
            // and 16 becomes 16 * 255 / 31 = 131, rounded down.
            return mask == 0 ? 0 : static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255u / top);
        }
    };
    const channel red(visual->red_mask);
    const channel green(visual->green_mask);
    const channel blue(visual->blue_mask);
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[3 * i] = red(pixels[i]);
        rgb[3 * i + 1] = green(pixels[i]);
        rgb[3 * i + 2] = blue(pixels[i]);
    }
    return rgb;
}

void focus(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    // The pointer goes to the middle as well, so that focus that follows the pointer lands on the
    // same window.
    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void send_key(Display* display, KeySym key, bool down) {
    // The event names no window: it goes wherever the keyboard's focus is, so call focus() first.
    // A press needs a second call with `down` false, or the key stays held.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
}

void send_escape(Display* display, bool down) {
    send_key(display, XK_Escape, down);
}

}  // namespace probe
