/*
 * Runs a private headless sway, takes pictures of its output, types on a virtual keyboard and
 * drives one run of a program through all three. The session's constructor writes a configuration,
 * starts sway and returns once its sockets exist, so the keyboard and the screen reader can
 * connect by path afterwards. Pictures come over a Wayland connection of their own, opened at the
 * first screenshot and kept with its shared buffer, while commands to sway go through swaymsg. A
 * run starts the program, looks until its window shows, waits for a picture that stands still,
 * then presses Escape and collects status and output. The session has to outlive the keyboard and
 * the runs that use it.
 */
#include "wayland.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "picture.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace probe {
namespace {

using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;  // sway refuses root: as root, it runs as nobody

// True if `name` is a command on the PATH.
bool on_path(const std::string& name) {
    // Without a PATH the two usual directories are searched. With "/usr/bin:/bin" the first colon
    // is at 8, so "/usr/bin" is tried, then the search goes on from 9 with "/bin", finds no
    // further colon and ends there.
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = dirs.find(':', start);
        std::string candidate = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry, as in "/bin::/usr/bin", would turn into a path from the root once the
        // slash is added, so it is passed over.
        const bool named_dir = !candidate.empty();
        candidate += "/";
        candidate += name;
        if (named_dir && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// The first entry of `dir` whose name starts with `prefix` and does not end with `not_suffix`.
std::string entry_named(const std::string& dir, const std::string& prefix, const std::string& not_suffix = "") {
    // With the error code, a directory that cannot be opened gives an empty range instead of an
    // exception, and the caller gets "" as if nothing matched. The order of entries is not fixed,
    // so the prefix has to be narrow enough for one match to do.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        std::string name = entry.path().filename();
        const bool suffixed = !not_suffix.empty() && name.size() >= not_suffix.size() &&
                              name.compare(name.size() - not_suffix.size(), not_suffix.size(), not_suffix) == 0;
        if (name.rfind(prefix, 0) == 0 && !suffixed) {
            return name;
        }
    }
    return "";
}

// Runs `argv` with `environment` to its end (at most `bound`); its output, and whether it ended with 0.
std::pair<bool, std::string> run_command(const std::vector<std::string>& argv,
                                         const std::vector<std::string>& environment, clock::duration bound = 30s) {
    launch how;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = environment;
    process command(argv, how);
    // No status within the bound counts as a failure, as does an end by a signal: only a normal
    // exit with 0 gives true. The output is handed back in either case.
    const auto status = command.wait_for_exit(bound);
    return {status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0, command.output()};
}

// True if `pixels` show row y drawn by either comb.
bool shows_row(const std::vector<std::uint32_t>& pixels, int y) {
    // Rows are cut out by the window's `width`, not by the output's, so the picture has to be
    // exactly as wide as the window, which has to stand at its left edge. The picture must also
    // hold at least y + 1 rows, or the iterators run past its end.
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    return row_drawn({row, row + width}, y, 24);
}

}  // namespace

std::string wayland_session_missing() {
    // Only the first tool not found is named; an empty string means that both are here.
    const std::vector<std::string> tools{"sway", "swaymsg"};
    const auto missing =
        std::find_if(tools.begin(), tools.end(), [](const std::string& tool) { return !on_path(tool); });
    return missing == tools.end() ? "" : *missing + " is not here (Debian's package sway)";
}

// Copies of the session's output, as it shows it, through wlr-screencopy, into a buffer of shared
// memory kept between copies.
class wayland_session::screen_reader {
public:
    screen_reader(const std::string& socket, int output_width, int output_height)
        : width_(output_width), height_(output_height) {
        display_ = wl_display_connect(socket.c_str());
        if (display_ == nullptr) {
            throw std::runtime_error("cannot connect to " + socket);
        }
        wl_registry* registry = wl_display_get_registry(display_);
        wl_registry_add_listener(registry, &registry_listener_, this);
        // The round trip returns once the compositor has announced its globals, so `global` has
        // filled in the three pointers, or they are still null because it has no such thing.
        wl_display_roundtrip(display_);
        wl_registry_destroy(registry);
        if (shm_ == nullptr || output_ == nullptr || manager_ == nullptr) {
            // A constructor that throws does not get its destructor run, so the connection is
            // closed here.
            wl_display_disconnect(display_);
            throw std::runtime_error("the compositor offers no output to copy (wlr-screencopy)");
        }
    }
    ~screen_reader() {
        // The objects made on the connection go before the connection itself. The buffer, its
        // mapping and its file exist only once a copy has been asked for, hence the tests.
        if (buffer_ != nullptr) {
            wl_buffer_destroy(buffer_);
        }
        if (data_ != MAP_FAILED) {
            munmap(data_, size_);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
        zwlr_screencopy_manager_v1_destroy(manager_);
        wl_output_destroy(output_);
        wl_shm_destroy(shm_);
        wl_display_disconnect(display_);
    }
    screen_reader(const screen_reader&) = delete;
    screen_reader& operator=(const screen_reader&) = delete;

    // One copy of the output, as values 0xRRGGBB at its size; nothing if it could not be made.
    std::optional<std::vector<std::uint32_t>> read() {
        // The listeners write their answers into `frame_`, so it is cleared first; a `ready` left
        // from the copy before would end the loop at once with old pixels. The 0 in the request
        // leaves the mouse pointer out of the picture.
        frame_ = {};
        zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(manager_, 0, output_);
        zwlr_screencopy_frame_v1_add_listener(frame, &frame_listener_, this);
        // A copy takes two exchanges: the compositor describes the buffer it wants, `frame_buffer`
        // answers with the copy request, and `ready` or `failed` follows. That request is only
        // queued by the callback, so each turn begins with a flush. Polling for 100 ms at a time
        // lets the deadline be looked at even if the compositor stays silent.
        const auto deadline = clock::now() + 5s;
        while (!frame_.ready && !frame_.failed && clock::now() < deadline) {
            wl_display_flush(display_);
            pollfd pfd{wl_display_get_fd(display_), POLLIN, 0};
            if (poll(&pfd, 1, 100) > 0 && wl_display_dispatch(display_) < 0) {
                break;
            }
            wl_display_dispatch_pending(display_);
        }
        zwlr_screencopy_frame_v1_destroy(frame);
        // The loop also ends by the deadline or a lost connection, so `ready` is tested again. A
        // frame of another size is refused, as the loops below index by the size the reader was
        // made for.
        if (!frame_.ready || frame_.width != width_ || frame_.height != height_) {
            return std::nullopt;
        }
        std::vector<std::uint32_t> values(static_cast<std::size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y) {
            const int from = frame_.y_inverted ? height_ - 1 - y : y;
            // The stride counts bytes and may be more than four times the width, so the line is
            // found by bytes before it is read as 32-bit values.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(data_) +
                                                                     static_cast<std::size_t>(from) * frame_.stride);
            for (int x = 0; x < width_; ++x) {
                // The top byte is no part of the colour and may hold anything, so it is cleared;
                // otherwise equal colours could compare as different.
                values[static_cast<std::size_t>(y) * width_ + x] = row[x] & 0xFFFFFFu;
            }
        }
        return values;
    }

private:
    struct frame_state {
        uint32_t format = 0;
        int width = 0;
        int height = 0;
        int stride = 0;
        bool y_inverted = false;
        bool ready = false;
        bool failed = false;
    };

    // A buffer of the size and format that the frame asks for, made once.
    wl_buffer* buffer_for(uint32_t format, int w, int h, int stride) {
        // The size is in bytes, padding at the line ends included: a stride of 2560 and 480 lines
        // make 1228800. The same size and format as before give back the same buffer, so repeated
        // screenshots map no new memory.
        const std::size_t size = static_cast<std::size_t>(stride) * h;
        if (buffer_ != nullptr && size == size_ && format == buffer_format_) {
            return buffer_;
        }
        if (buffer_ != nullptr) {
            wl_buffer_destroy(buffer_);
            munmap(data_, size_);
            close(fd_);
            buffer_ = nullptr;
        }
        fd_ = memfd_create("combsweep-screencopy", MFD_CLOEXEC);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            return nullptr;
        }
        data_ = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (data_ == MAP_FAILED) {
            return nullptr;
        }
        size_ = size;
        buffer_format_ = format;
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd_, static_cast<int32_t>(size));
        buffer_ = wl_shm_pool_create_buffer(pool, 0, w, h, stride, format);
        // The buffer keeps the pool's memory alive on the compositor's side, so the pool itself is
        // not needed any longer.
        wl_shm_pool_destroy(pool);
        return buffer_;
    }

    // Binds what a copy needs, as the compositor announces it. Of several outputs the first is
    // kept.
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<screen_reader*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && self->output_ == nullptr) {
            self->output_ = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
            // Version 1 is asked for on purpose of the listener below: it fills in four events,
            // and later versions send more, for which it has no function. In version 1 the copy
            // may also be requested straight from the buffer event.
            self->manager_ = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
        }
    }
    // Nothing is done when a global goes, but the function must exist, since libwayland cannot
    // call an empty entry in a listener.
    static void global_remove(void*, wl_registry*, uint32_t) {}

    // The first answer to a capture: it notes the frame's shape for `read` and requests the copy
    // into a fitting buffer. If there is none, the frame is marked failed here, as without a copy
    // request no further event would end the loop in `read`.
    static void frame_buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t w, uint32_t h,
                             uint32_t stride) {
        auto* self = static_cast<screen_reader*>(data);
        self->frame_.format = format;
        self->frame_.width = static_cast<int>(w);
        self->frame_.height = static_cast<int>(h);
        self->frame_.stride = static_cast<int>(stride);
        wl_buffer* buffer = self->buffer_for(format, self->frame_.width, self->frame_.height, self->frame_.stride);
        if (buffer == nullptr) {
            self->frame_.failed = true;
            return;
        }
        zwlr_screencopy_frame_v1_copy(frame, buffer);
    }
    static void frame_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
        static_cast<screen_reader*>(data)->frame_.y_inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    }
    // From here on the shared memory holds the whole picture. The three numbers are the time of
    // the copy, which is not used.
    static void frame_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
        static_cast<screen_reader*>(data)->frame_.ready = true;
    }
    static void frame_failed(void* data, zwlr_screencopy_frame_v1*) {
        static_cast<screen_reader*>(data)->frame_.failed = true;
    }

    // libwayland keeps the pointer to a listener, not a copy, so both are static. Their functions
    // stand in the order of the protocol's events.
    static constexpr wl_registry_listener registry_listener_ = {global, global_remove};
    static constexpr zwlr_screencopy_frame_v1_listener frame_listener_ = {frame_buffer, frame_flags, frame_ready,
                                                                          frame_failed};

    int width_;
    int height_;
    wl_display* display_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_output* output_ = nullptr;
    zwlr_screencopy_manager_v1* manager_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    uint32_t buffer_format_ = 0;
    int fd_ = -1;
    void* data_ = MAP_FAILED;
    std::size_t size_ = 0;
    frame_state frame_;
};

// Returns only when sway listens for Wayland clients and for commands; otherwise it throws and
// leaves no directory behind.
wayland_session::wayland_session(int output_width, int output_height, const std::vector<std::string>& more_config)
    : output_width_(output_width), output_height_(output_height) {
    std::string pattern = "/tmp/combsweep-wayland.XXXXXX";
    // mkdtemp writes the name it chose over the X's in the string, and makes the directory open to
    // its owner alone.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a runtime directory for sway");
    }
    dir_ = pattern;
    const bool as_root = geteuid() == 0;
    {
        // The block closes the file, so that it is written out in full before it is handed over
        // and sway reads it. The caller's lines come last and can add to the settings above them
        // or override them.
        std::ofstream config(dir_ + "/config");
        config << "xwayland disable\n"
               << "output HEADLESS-1 mode --custom " << output_width_ << "x" << output_height_ << "@100Hz scale 1\n"
               << "default_border none\n"
               << "default_floating_border none\n"
               << "focus_follows_mouse no\n";
        for (const std::string& line : more_config) {
            config << line << "\n";
        }
    }
    // Run as root, the directory belongs to root and sway, as nobody, could neither read its
    // configuration nor make its sockets there. The owner is set by number here and by name for
    // setpriv below, so both must mean the same user.
    if (as_root &&
        (chown(dir_.c_str(), nobody, nobody) != 0 || chown((dir_ + "/config").c_str(), nobody, nobody) != 0)) {
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("cannot hand " + dir_ + " to nobody, who runs sway");
    }
    std::vector<std::string> argv;
    if (as_root) {
        argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    // The environment starts empty, so that no display or setting of the caller's desktop reaches
    // sway. The headless backend needs no screen, pixman draws without a graphics card, and the
    // last setting lets it start without input devices. As root, the whole line follows setpriv's
    // own arguments.
    argv.insert(argv.end(),
                {"env", "-i", "XDG_RUNTIME_DIR=" + dir_, "HOME=" + dir_, "PATH=/usr/bin:/bin", "WLR_BACKENDS=headless",
                 "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", dir_ + "/config"});
    launch how;
    how.new_session = true;
    how.output_file = dir_ + "/sway.log";
    sway_ = std::make_unique<process>(argv, how);
    const bool listening = poll_until(
        clock::now() + 30s,
        [&] {
            // The display's name is learnt from the socket sway makes, for example "wayland-1";
            // the lock file beside it starts the same way and has to be left out. The command
            // socket is awaited too, as `command` and `windows` look it up later without waiting.
            display_ = entry_named(dir_, "wayland-", ".lock");
            return !display_.empty() && !entry_named(dir_, "sway-ipc.").empty();
        },
        10ms);
    if (!listening) {
        // The class's destructor does not run after a throw, so the directory has to be removed
        // here, after the process object using it is gone.
        sway_.reset();
        std::filesystem::remove_all(dir_);
        throw std::runtime_error("headless sway did not start within 30 s");
    }
}

wayland_session::~wayland_session() {
    // The reader holds a connection to sway and goes first, then sway, then the directory with its
    // sockets and log. The error code keeps a failed removal from throwing out of a destructor.
    reader_.reset();
    sway_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> wayland_session::environment() const {
    return {"XDG_RUNTIME_DIR=" + dir_, "WAYLAND_DISPLAY=" + display_};
}

void wayland_session::stop() {
    // The directory stays, with sway's log in it, until the destructor removes it. A second call,
    // or the destructor after this one, finds both pointers empty and does nothing to them.
    reader_.reset();
    sway_.reset();
}

std::string wayland_session::socket() const {
    return dir_ + "/" + display_;
}

std::optional<std::vector<std::uint32_t>> wayland_session::screenshot() const {
    // The connection is made at the first picture and kept for the later ones. So the first call
    // can throw, if the compositor cannot be reached or offers no copying, while a single copy
    // that fails gives only an empty result.
    if (!reader_) {
        reader_ = std::make_unique<screen_reader>(socket(), output_width_, output_height_);
    }
    return reader_->read();
}

std::string wayland_session::windows() const {
    // The socket is named outright, since the probe's own environment does not point to this sway.
    // Only the text is handed on: if swaymsg fails, this is whatever it printed.
    return run_command({"swaymsg", "-s", dir_ + "/" + entry_named(dir_, "sway-ipc."), "-t", "get_tree"}, {}).second;
}

void wayland_session::close_window() const {
    // sway's "kill" asks the focused window to close, so the window meant must have the focus.
    // Whether the command was accepted is not passed on.
    command("kill");
}

bool wayland_session::command(const std::string& text) const {
    return run_command({"swaymsg", "-s", dir_ + "/" + entry_named(dir_, "sway-ipc."), text}, {}).first;
}

// The connection of the probe's keyboard, and the keyboard.
struct virtual_keyboard::state {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    // The keyboard's keymap and the state of its modifiers, which a virtual keyboard sends itself:
    // the compositor tells its clients the modifiers it is told, and works out none from the keys.
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* modifiers = nullptr;
};

namespace {

void global_added(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    // The pair points at the two fields to fill in; of several seats the first is kept.
    auto* s = static_cast<std::pair<wl_seat**, zwp_virtual_keyboard_manager_v1**>*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && *s->first == nullptr) {
        *s->first = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        *s->second = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void global_removed(void*, wl_registry*, uint32_t) {
}

const wl_registry_listener registry_listener = {global_added, global_removed};

// `keymap` as xkbcommon writes it, in a file of its own: {fd, size}; fd -1 if it cannot be had.
std::pair<int, std::size_t> keymap_file(xkb_keymap* keymap) {
    char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    int fd = -1;
    std::size_t size = 0;
    if (text != nullptr) {
        // The size counts the ending zero byte, which belongs to the keymap as Wayland hands it
        // over.
        size = std::strlen(text) + 1;
        fd = memfd_create("combsweep-keymap", MFD_CLOEXEC);
        // A keymap written only in part is useless, so a short write counts as a failure and the
        // file is closed again.
        if (fd >= 0 && write(fd, text, size) != static_cast<ssize_t>(size)) {
            close(fd);
            fd = -1;
        }
    }
    std::free(text);
    return {fd, size};
}

}  // namespace

virtual_keyboard::virtual_keyboard(const wayland_session& session) : state_(std::make_unique<state>()) {
    const std::string path = session.socket();
    state_->display = wl_display_connect(path.c_str());
    if (state_->display == nullptr) {
        throw std::runtime_error("cannot connect to " + path);
    }
    // The listener writes through this local pair during the round trip; the registry is destroyed
    // right after it, so no later event can reach the pair.
    std::pair<wl_seat**, zwp_virtual_keyboard_manager_v1**> found{&state_->seat, &state_->manager};
    wl_registry* registry = wl_display_get_registry(state_->display);
    wl_registry_add_listener(registry, &registry_listener, &found);
    wl_display_roundtrip(state_->display);
    wl_registry_destroy(registry);
    if (state_->seat == nullptr || state_->manager == nullptr) {
        wl_display_disconnect(state_->display);
        throw std::runtime_error("the compositor offers no seat or no virtual keyboard");
    }
    state_->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state_->manager, state_->seat);
    // A US keyboard.
    state_->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {nullptr, nullptr, "us", nullptr, nullptr};
    state_->keymap = state_->context != nullptr
                         ? xkb_keymap_new_from_names(state_->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                         : nullptr;
    state_->modifiers = state_->keymap != nullptr ? xkb_state_new(state_->keymap) : nullptr;
    // A failure at any step above leaves null behind, and `keymap_file` turns a null keymap into
    // fd -1, so this one test covers the whole chain. The unref functions take null, so whatever
    // was made is released.
    const auto [fd, size] = keymap_file(state_->keymap);
    if (fd < 0 || state_->modifiers == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        xkb_state_unref(state_->modifiers);
        xkb_keymap_unref(state_->keymap);
        xkb_context_unref(state_->context);
        wl_display_disconnect(state_->display);
        throw std::runtime_error("xkbcommon made no keymap");
    }
    // The compositor needs the keymap before the first key. libwayland duplicates the descriptor
    // as it queues the request, so ours can be closed at once, and the round trip sees the keymap
    // taken in before the constructor returns.
    zwp_virtual_keyboard_v1_keymap(state_->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    close(fd);
    wl_display_roundtrip(state_->display);
}

virtual_keyboard::~virtual_keyboard() {
    if (state_->keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(state_->keyboard);
    }
    if (state_->manager != nullptr) {
        zwp_virtual_keyboard_manager_v1_destroy(state_->manager);
    }
    if (state_->seat != nullptr) {
        wl_seat_destroy(state_->seat);
    }
    // Makes sure that the compositor has handled the destroy requests before the connection
    // closes.
    wl_display_roundtrip(state_->display);
    wl_display_disconnect(state_->display);
    xkb_state_unref(state_->modifiers);
    xkb_keymap_unref(state_->keymap);
    xkb_context_unref(state_->context);
}

void virtual_keyboard::key(unsigned code, bool down) {
    // Key events carry 32 bits of milliseconds, so the time is cut down and wraps round after
    // about 49 days.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now().time_since_epoch()).count();
    zwp_virtual_keyboard_v1_key(state_->keyboard, static_cast<uint32_t>(ms), code,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // xkbcommon numbers the keys as X does, 8 above evdev.
    const auto changed = xkb_state_update_key(state_->modifiers, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    // Escape, evdev 1 and so 9 here, changes no modifier, and the key event is all that is sent.
    // Left Shift, 42 and so 50, does change one, and the new state follows, without which clients
    // would see later keys unshifted.
    if (changed != 0) {
        zwp_virtual_keyboard_v1_modifiers(state_->keyboard,
                                          xkb_state_serialize_mods(state_->modifiers, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state_->modifiers, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state_->modifiers, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state_->modifiers, XKB_STATE_LAYOUT_EFFECTIVE));
    }
    // The key has reached the compositor when this returns, so calls one after another keep their
    // order and the pauses between them are real.
    wl_display_roundtrip(state_->display);
}

std::optional<std::vector<std::uint32_t>> finished_picture(
    const std::function<std::optional<std::vector<std::uint32_t>>()>& look, clock::duration bound) {
    std::optional<std::vector<std::uint32_t>> before;
    std::optional<std::vector<std::uint32_t>> now;
    const bool finished = poll_until(
        clock::now() + bound,
        [&] {
            // Two looks in a row must be equal and show the last row. For looks A, B, B the third
            // one ends the wait; a look that failed leaves `now` empty, so two more good ones are
            // needed after it.
            before = std::move(now);
            now = look();
            return now && before && *now == *before && shows_row(*now, height - 1);
        },
        50ms);
    return finished ? now : std::nullopt;
}

// `keyboard` must belong to the same session, or Escape goes to another compositor. The bound
// applies anew to the window, the finished picture and the end, so a run can take about three
// times as long.
wayland_outcome run_wayland_sweep(const wayland_session& session, virtual_keyboard& keyboard, const wayland_run& run) {
    wayland_outcome outcome;
    launch how;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = session.environment();
    how.environment.insert(how.environment.end(), run.environment.begin(), run.environment.end());
    process program(run.command, how);

    // Keeps the last picture that could be taken: a failed look leaves the one before in place.
    std::vector<std::uint32_t> shown;
    const auto look = [&] {
        auto taken = session.screenshot();
        if (taken) {
            shown = std::move(*taken);
        }
        return !shown.empty();
    };
    const auto ended = [&] { return program.wait_for_exit(0s).has_value(); };

    // The window counts as up once row 1 is drawn. A program that ends early stops the wait too,
    // so the picture is tested again afterwards to tell the two apart.
    outcome.window_found =
        poll_until(
            clock::now() + run.bound, [&] { return (look() && shows_row(shown, 1)) || ended(); }, 20ms) &&
        !shown.empty() && shows_row(shown, 1);
    if (!outcome.window_found) {
        outcome.status = program.wait_for_exit(5s);
        outcome.output = program.output();
        return outcome;
    }
    if (run.hold_up > clock::duration::zero()) {
        // The run sleeps through the whole hold-up and takes no pictures meanwhile; the bound for
        // the finished picture starts only after it.
        hold_up stall(program.pid(), run.hold_up);
        stall.begin();
        std::this_thread::sleep_for(run.hold_up);
        stall.update();
    }
    const auto finished = finished_picture([&] { return session.screenshot(); }, run.bound);
    outcome.finished = finished.has_value();
    if (finished) {
        // Without a finished picture, one more is taken to show how far the sweep came; if that
        // fails as well, the one that showed the window is reported.
        shown = *finished;
    } else if (auto taken = session.screenshot()) {
        shown = std::move(*taken);
    }
    outcome.pixels = shown;
    // Escape is sent whether or not the sweep finished, and the pause holds the key down for a
    // moment as a person would. The output is read after the wait for the end, so that it holds
    // what the program wrote on its way out.
    keyboard.key(evdev_escape, true);
    std::this_thread::sleep_for(50ms);
    keyboard.key(evdev_escape, false);
    outcome.status = program.wait_for_exit(run.bound);
    outcome.output = program.output();
    return outcome;
}

}  // namespace probe
