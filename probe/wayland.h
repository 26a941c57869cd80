// A Wayland session for the probe, with no X server in it: a headless sway
// (no GPU, its output 640x480 at 100 Hz and scale 1 unless asked otherwise, no XWayland, no window
// borders) in a runtime directory of its own, a keyboard of the probe's own
// on its seat for the whole session (the virtual-keyboard protocol) that
// types Escape into the focused window, pictures of the output as it shows it
// (wlr-screencopy, as grim takes them, exact at scale 1), and whole runs of
// the program there. sway refuses to run as root: as root, it runs as nobody,
// and root's clients reach its socket.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"
#include "process.h"

struct wl_display;

namespace probe {

// Why there can be no session here ("" where there can be): sway missing.
std::string wayland_session_missing();

// A headless sway of our own; ended, with its runtime directory, with the object.
class wayland_session {
public:
    // Starts it, its output `output_width` x `output_height` (the window's size by default), with
    // `more_config`'s lines in its configuration too; throws std::runtime_error if it does not start.
    explicit wayland_session(int output_width = width, int output_height = height,
                             const std::vector<std::string>& more_config = {});
    ~wayland_session();
    wayland_session(const wayland_session&) = delete;
    wayland_session& operator=(const wayland_session&) = delete;

    // What a client of the session needs in its environment (XDG_RUNTIME_DIR, WAYLAND_DISPLAY).
    std::vector<std::string> environment() const;
    const std::string& display_name() const { return display_; }
    // Ends the compositor now, as one that goes away does.
    void stop();
    // The output as raw values 0xRRGGBB, row by row at its size, as it shows now, or nothing if it
    // cannot be copied.
    std::optional<std::vector<std::uint32_t>> screenshot() const;
    int output_width() const { return output_width_; }
    int output_height() const { return output_height_; }
    // The path of the compositor's socket.
    std::string socket() const;
    // What sway says of its windows (swaymsg -t get_tree), as JSON.
    std::string windows() const;
    // Asks sway to close the focused window, as its close button would.
    void close_window() const;
    // Runs a command of sway's on the focused window ("fullscreen enable", say); whether it was done.
    bool command(const std::string& text) const;

private:
    class screen_reader;
    int output_width_;
    int output_height_;
    std::string dir_;
    std::string display_;
    std::unique_ptr<process> sway_;
    mutable std::unique_ptr<screen_reader> reader_;
};

// A keyboard of the probe's own on the session's seat, kept for as long as the object lives.
class virtual_keyboard {
public:
    explicit virtual_keyboard(const wayland_session& session);
    ~virtual_keyboard();
    virtual_keyboard(const virtual_keyboard&) = delete;
    virtual_keyboard& operator=(const virtual_keyboard&) = delete;

    // The evdev key `code` going down or up, sent to the window with the keyboard's focus.
    void key(unsigned code, bool down);

private:
    struct state;
    std::unique_ptr<state> state_;
};

constexpr unsigned evdev_escape = 1;  // KEY_ESC of linux/input-event-codes.h

// What one run of the program in a session came to.
struct wayland_outcome {
    bool window_found = false;          // the first row of the sweep showed
    bool finished = false;              // the last row showed within the bound
    std::vector<std::uint32_t> pixels;  // the output, once the last row showed
    std::optional<int> status;          // raw wait status after Escape, or of an end before the window
    std::string output;                 // what the program wrote
};

// How a run is driven.
struct wayland_run {
    std::vector<std::string> command;
    std::vector<std::string> environment;  // more NAME=VALUE settings for the program
    clock::duration bound = std::chrono::seconds(60);
    clock::duration hold_up{};  // if above zero: the program stopped for so long once rows show
};

// Takes pictures with `look` (raw values 0xRRGGBB of 640x480, or nothing if none could be taken)
// until one shows the sweep's last row and the next is the same: that picture, or nothing if none
// did within `bound`.
std::optional<std::vector<std::uint32_t>> finished_picture(
    const std::function<std::optional<std::vector<std::uint32_t>>()>& look, clock::duration bound);

// Runs the program in the session: waits for its first row, holds it up if asked, waits for the
// last row to show and stand, takes the picture, types Escape, waits for the end.
wayland_outcome run_wayland_sweep(const wayland_session& session, virtual_keyboard& keyboard, const wayland_run& run);

}  // namespace probe
