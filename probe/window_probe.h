// Drives combsweep from the outside on a real X server: a private Xvfb, the
// program as a child process, its window found and read pixel by pixel, and
// Escape sent through XTEST. Shared by the real-window tests, the snapshot
// tool of scripts/run and the benchmark.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace probe {

using clock = std::chrono::steady_clock;

constexpr int width = 640;
constexpr int height = 480;

// The finished sweep as the program should leave it, computed from the closed
// form: row y > 0 holds one comb of value 10*y, the left one (columns y + 20k)
// on even rows and the right one (columns 640 - y - 20k) on odd rows, k = 0..10,
// clipped to the window; all else is 0. `pixel_bits` masks the raw value as a
// screen of that depth stores it (8 keeps value mod 256).
std::vector<std::uint32_t> final_picture(int pixel_bits);

// The value that the closed form puts at (x, y) with no mask applied, 0 if none.
std::uint32_t closed_form_value(int x, int y);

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

// How a child process is started.
struct launch {
    std::string display;                   // DISPLAY for the child; unset when empty
    bool capture_output = false;           // keep its standard output for output()
    bool silent = false;                   // send its standard output and error to /dev/null
    bool new_session = false;              // in a session (and process group) of its own
    std::vector<std::string> environment;  // more NAME=VALUE settings
};

// A child process; killed and reaped with the object if it is still running.
class process {
public:
    process(const std::vector<std::string>& argv, const launch& how);
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end, up to `bound`; the raw wait status, or nothing on time-out.
    std::optional<int> wait_for_exit(clock::duration bound);
    // What the process wrote to standard output (read after it has ended).
    std::string output() const;
    // Peak resident memory in KiB, known once the process has been reaped.
    long peak_rss_kib() const { return peak_rss_kib_; }
    // CPU time used (user + system), known once the process has been reaped.
    double cpu_seconds() const { return cpu_seconds_; }

private:
    pid_t pid_ = -1;
    int output_fd_ = -1;
    std::optional<int> status_;
    long peak_rss_kib_ = 0;
    double cpu_seconds_ = 0;
};

// An X server of our own, started with -displayfd; ended with the object.
class xvfb {
public:
    // Starts Xvfb with one screen of `depth` bits; throws std::runtime_error on failure.
    explicit xvfb(int depth, int screen_width = 800, int screen_height = 600);
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;

    const std::string& display_name() const { return name_; }

private:
    std::unique_ptr<process> server_;
    std::string name_;
};

// The top-level window named `title`, once it is viewable; nothing by `deadline`.
std::optional<Window> find_window(Display* display, const char* title, clock::time_point deadline,
                                  std::chrono::microseconds pause = std::chrono::milliseconds(2));

// Every pixel of the window's 640x480 area as raw pixel values, row by row.
std::vector<std::uint32_t> read_pixels(Display* display, Window window);

// The raw pixel value at one point of the window.
std::uint32_t read_pixel(Display* display, Window window, int x, int y);

// Raw pixel values read back, turned into 8-bit RGB triples through the visual.
std::vector<std::uint8_t> to_rgb(Display* display, Window window, const std::vector<std::uint32_t>& pixels);

// Polls until `done` holds or `deadline` passes, `pause` apart; true if it held.
template <class predicate>
bool poll_until(clock::time_point deadline, predicate done,
                std::chrono::microseconds pause = std::chrono::milliseconds(2)) {
    for (;;) {
        if (done()) {
            return true;
        }
        if (clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
}

// True once the last visible row shows its final pixels.
bool last_row_drawn(Display* display, Window window, int pixel_bits);

// Moves the pointer into `window` and gives it the input focus (there is no window manager).
void focus(Display* display, Window window);

// Presses or releases Escape through XTEST, for whichever window has the focus.
void send_escape(Display* display, bool down);

// Number of pixels where `got` and `want` differ, with the first few described in `report`.
long count_differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                       std::string& report);

// Writes RGB triples of the 640x480 window as a binary PPM file; false on failure.
bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb);

}  // namespace probe

namespace probe {

// What one run of the program on a display came to.
struct sweep_outcome {
    bool window_found = false;
    int pixel_bits = 0;                 // depth of the window as the server reports it
    bool finished = false;              // the last row was drawn within the bound
    std::vector<std::uint32_t> pixels;  // the whole window, read once the last row was drawn
    std::vector<std::uint8_t> rgb;      // the same pixels as the eye sees them, 8-bit RGB
    std::optional<int> status;          // raw wait status after Escape, or of an end before any window
};

// Starts `program` on `display_name`, waits up to `bound` for its finished
// picture, reads it, presses Escape and waits for the end (also `bound`). A
// program that ends before its window appears is not waited for.
sweep_outcome run_sweep(const std::string& program, const std::string& display_name, clock::duration bound);

}  // namespace probe
