/*
 * Drives one graphical program from outside and compares its picture with a computed one.
 * run_sweep connects to the X display, forks the program, polls until its window and then its last
 * row show, reads the pixels, and sends Escape through XTEST. Children are owned by process
 * objects, which cache the wait status once the child is reaped and end a child still running when
 * destroyed. The expected picture comes from closed_form_value, cut to the window's depth so that
 * it can be matched against raw pixels. Opening a connection also installs the X error handler
 * that lets failed requests come back as return values.
 */
#include "window_probe.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace probe {
namespace {

constexpr int comb_dots = 11;
constexpr int comb_spacing = 20;

// Shifting a 32-bit one by 32 is undefined, so full depth is a case of its own. A depth of 8 gives
// 255, a depth of 16 gives 65535.
std::uint32_t mask_for(int pixel_bits) {
    return pixel_bits >= 32 ? 0xFFFFFFFFu : (1u << pixel_bits) - 1u;
}

// Closes a file descriptor unless it is -1.
void close_fd(int& fd) {
    // The descriptor is taken by reference and reset, so a second call does nothing and cannot
    // close a number the system has since reused.
    if (fd != -1) {
        close(fd);
        fd = -1;
    }
}

// Kills a child and reaps it, giving it a moment to go on SIGTERM first.
void end_child(pid_t pid) {
    // A pid of 0 or -1 must not reach kill, which would signal the whole process group or every
    // process it may signal.
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    const auto deadline = clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 only while the child still runs; both a reaped child and an error end the
    // loop.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// In a freshly forked child: die with the parent, so that nothing outlives a killed driver.
void die_with_parent(pid_t parent) {
    // The request comes before the getppid check: if the parent died between fork and prctl no
    // signal would follow, but the child then sees a different parent and leaves by itself.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
        _exit(127);
    }
}

// The result borrows the strings' storage, so argv must outlive it and stay unchanged. The extra
// element stays null and ends the list as execvp requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), out.begin(),
                   [](const std::string& arg) { return const_cast<char*>(arg.c_str()); });
    return out;
}

// Reports an X protocol error and goes on: Xlib's default would end the whole process.
int report_x_error(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

}  // namespace

// Even rows have dots 20 apart going right from column y, odd rows going left from column 640 - y.
// Row 2 has dots at 2, 22, up to 202, each of value 20; row 479 starts at column 161 with value
// 4790. Columns that run off the picture never equal a valid x, so they need no clipping.
std::uint32_t closed_form_value(int x, int y) {
    if (y <= 0 || y >= height || x < 0 || x >= width) {
        return 0;
    }
    for (int k = 0; k < comb_dots; ++k) {
        const int column = y % 2 == 0 ? y + comb_spacing * k : width - y - comb_spacing * k;
        if (column == x) {
            return static_cast<std::uint32_t>(10 * y);
        }
    }
    return 0;
}

std::vector<std::uint32_t> final_picture(int pixel_bits) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    const std::uint32_t mask = mask_for(pixel_bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Higher bits are lost in shallow windows: row 30 has value 300, which reads back as
            // 44 at depth 8.
            picture[static_cast<std::size_t>(y) * width + x] = closed_form_value(x, y) & mask;
        }
    }
    return picture;
}

xvfb::xvfb(int depth, int screen_width, int screen_height) {
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end is for Xvfb
    const std::string screen =
        std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x" + std::to_string(depth);
    launch how;
    how.silent = true;
    // The process constructor throws if fork fails, and plain descriptors have no owner to close
    // them.
    try {
        server_ =
            std::make_unique<process>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                                               "0", screen, "-nolisten", "tcp", "-noreset"},
                                      how);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // With the parent's copy of the write end closed, read reports end of file if Xvfb dies,
    // instead of the loop waiting out its deadline.
    close(fds[1]);
    // Xvfb writes the display number it chose, then a newline, once it accepts clients.
    std::string number;
    const auto deadline = clock::now() + std::chrono::seconds(30);
    while (clock::now() < deadline) {
        pollfd pfd = {fds[0], POLLIN, 0};
        // The short timeout lets the loop look at its deadline again; an interrupted poll is
        // simply retried.
        if (poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        // Throwing here destroys server_, and with it the Xvfb process if that is still running.
        throw std::runtime_error("Xvfb did not start (depth " + std::to_string(depth) + ")");
    }
    name_ = ":" + number;
}

connection::connection(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open display " + display_name);
    }
    // The handler belongs to the whole process, not to this connection, and stays after the
    // connection closes.
    XSetErrorHandler(report_x_error);
}

connection::~connection() {
    XCloseDisplay(display_);
}

process::process(const std::vector<std::string>& argv, const launch& how) {
    int fds[2] = {-1, -1};
    if (how.capture_output && pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Taken before the fork, because the child needs its parent's pid to tell whether that parent
    // is still there.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        die_with_parent(parent);
        if (how.new_session) {
            setsid();
        }
        if (how.silent) {
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd != -1) {
                dup2(null_fd, STDOUT_FILENO);
                dup2(null_fd, STDERR_FILENO);
                close(null_fd);
            }
        }
        // Done after the silent step, so with both options set standard output goes to the pipe
        // and standard error stays discarded.
        if (how.capture_output) {
            close(fds[0]);
            dup2(fds[1], STDOUT_FILENO);
            close(fds[1]);
        }
        if (how.display.empty()) {
            // Without this the child would inherit the DISPLAY of the probe itself.
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", how.display.c_str(), 1);
        }
        for (const auto& setting : how.environment) {
            // putenv keeps the pointer rather than a copy, which is enough here as the strings
            // live until exec. Coming after DISPLAY is set, an entry of that name wins.
            putenv(const_cast<char*>(setting.c_str()));
        }
        auto args = c_argv(argv);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit leaves alone the exit handlers and unflushed stdio
        // buffers copied from the parent.
        _exit(127);
    }
    if (how.capture_output) {
        close(fds[1]);
        output_fd_ = fds[0];
    }
    if (pid_ < 0) {
        // A constructor that throws gets no destructor call, so the read end has to be closed
        // here.
        close_fd(output_fd_);
        throw std::runtime_error("fork failed");
    }
}

process::~process() {
    // Once reaped, the pid may belong to another process and must not be signalled.
    if (!status_) {
        end_child(pid_);
    }
    close_fd(output_fd_);
}

// The child is checked before the deadline, so a zero bound is a single look without waiting.
// After the child is reaped, later calls return the stored status; an empty result means no end
// was seen in time.
std::optional<int> process::wait_for_exit(clock::duration bound) {
    const auto deadline = clock::now() + bound;
    while (!status_) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
        if (done == pid_) {
            status_ = status;
            peak_rss_kib_ = usage.ru_maxrss;
            cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            break;
        }
        if (clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status_;
}

// Reads until end of file, so it blocks while any process still holds the write end. What is read
// is used up: a second call returns an empty string.
std::string process::output() const {
    std::string text;
    if (output_fd_ == -1) {
        return text;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(output_fd_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<Window> find_window(Display* display, const char* title, clock::time_point deadline,
                                  std::chrono::microseconds pause) {
    std::optional<Window> found;
    poll_until(
        deadline,
        [&] {
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) == 0) {
                return false;
            }
            // Only direct children of the root are looked at, and the first viewable one with
            // exactly this title is taken.
            for (unsigned int i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes{};
                if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                    if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            return found.has_value();
        },
        pause);
    return found;
}

std::vector<std::uint32_t> read_pixels(Display* display, Window window) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    // The installed error handler returns, so a refused request, as for a window partly off the
    // screen, arrives here as null.
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Fetches a single pixel, which keeps repeated polling cheap compared with reading the whole
// window.
std::uint32_t read_pixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel;
}

std::vector<std::uint8_t> to_rgb(Display* display, Window window, const std::vector<std::uint32_t>& pixels) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const Visual* visual = attributes.visual;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    // Scales the bits of `pixel` under `mask` to 0..255.
    auto channel = [](std::uint32_t pixel, unsigned long mask) -> std::uint8_t {
        // A visual without channel masks gives 0 here; the shift loop below would never find a set
        // bit in a zero mask.
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) {
            ++shift;
        }
        // The largest value the channel can hold, so full intensity maps to 255. For mask 0xF800
        // the shift is 11 and top is 31, and a field of 16 becomes 16 * 255 / 31 = 131.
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

bool last_row_drawn(Display* display, Window window, int pixel_bits) {
    // Row 479 is drawn by the right comb; its first dot stands at column 640 - 479.
    constexpr int row = height - 1;
    constexpr int column = width - row;
    // The expected value is 4790, or 182 at depth 8, so it differs from an undrawn zero pixel at
    // either depth.
    return read_pixel(display, window, column, row) == (closed_form_value(column, row) & mask_for(pixel_bits));
}

void focus(Display* display, Window window) {
    XWarpPointer(display, None, window, 0, 0, 0, 0, width / 2, height / 2);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled both requests, so keys sent afterwards meet the new
    // focus.
    XSync(display, False);
}

// The key goes to whichever window has the focus, so focus has to come first. Each press needs a
// matching release, or the server goes on holding the key down.
void send_escape(Display* display, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), down ? True : False, CurrentTime);
    XSync(display, False);
}

long count_differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                       std::string& report) {
    long differences = 0;
    report.clear();
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (got[i] == want[i]) {
            continue;
        }
        // All differences are counted but only the first eight are described. Index 306721 is
        // reported as (161, 479).
        if (++differences <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, "  (%zu, %zu): got %u, want %u\n", i % width, i / width, got[i], want[i]);
            report += line;
        }
    }
    if (got.size() != want.size()) {
        report += "  sizes differ\n";
        ++differences;
    }
    return differences;
}

bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb) {
    // The deleter closes the file on every return path.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        return false;
    }
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    return std::fwrite(rgb.data(), 1, rgb.size(), file.get()) == rgb.size();
}

}  // namespace probe

namespace probe {

sweep_outcome run_sweep(const std::string& program, const std::string& display_name, clock::duration bound) {
    sweep_outcome outcome;
    // Declared before the child, so on leaving the child is ended first and the connection closed
    // after it.
    const connection x(display_name);
    launch how;
    how.display = display_name;
    process child({program}, how);
    // Either the window appears or the program ends without one (it could not open it).
    std::optional<Window> window;
    poll_until(clock::now() + bound, [&] {
        // A deadline of now leaves the waiting to the outer loop, which can then also notice that
        // the child has ended.
        window = find_window(x.get(), "combsweep", clock::now());
        return window || child.wait_for_exit(clock::duration::zero());
    });
    if (!window) {
        // Stays empty if the time ran out with the program still running; the child's destructor
        // then ends it.
        outcome.status = child.wait_for_exit(clock::duration::zero());
        return outcome;
    }
    outcome.window_found = true;
    XWindowAttributes attributes{};
    XGetWindowAttributes(x.get(), *window, &attributes);
    outcome.pixel_bits = attributes.depth;
    outcome.finished =
        poll_until(clock::now() + bound, [&] { return last_row_drawn(x.get(), *window, outcome.pixel_bits); });
    // Read even when the last row never came, so the caller can see how far the drawing got.
    outcome.pixels = read_pixels(x.get(), *window);
    outcome.rgb = to_rgb(x.get(), *window, outcome.pixels);
    focus(x.get(), *window);
    send_escape(x.get(), true);
    outcome.status = child.wait_for_exit(bound);
    // Sent after the wait, whether or not the program ended, so the key is not left pressed on the
    // display.
    send_escape(x.get(), false);
    return outcome;
}

}  // namespace probe
