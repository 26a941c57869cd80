// The examples layer: the library's own examples (examples/ in its tarball,
// built with the library as combsweep is: tests/examples/CMakeLists.txt), a
// test suite that nobody here wrote, each run with the same keys and pointer
// with the library's windowed X11 driver on Xvfb and on each of our ports:
// the Wayland one on a headless sway whose output is the example's screen,
// and the browser one in Chromium (the example built for the page:
// tests/web/port/CMakeLists.txt). After each step of a table (the keys an
// example asks for, in turn, or the pointer moved), once the picture has
// changed and stands still, it is taken on each; the port's must be X11's,
// pixel for pixel, but where the example names its driver; and each ends
// with the same status.
//
// The table is chosen for what each example shows: exhello a palette at 8
// bits and text; extruec the colours at each depth (8, 15, 16, 24 and 32
// bits); exbitmap a picture loaded from a file, with its own palette;
// exkeys readkey()'s codes, a key with Shift held (key_shifts), and keys held
// together (key[]), in its log at the left (its grid names the keys as each
// driver does); exgui the GUI, its focus moved by keys, and the library's
// mouse sprite; exmouse the pointer's position, and the sprite, the library's
// and one of its own, drawn where it is. Animations show a different moment on
// each run: exscroll (a virtual screen scrolled), exflip (a double buffer,
// then pages flipped) and exunicod (Unicode text in a font of a datafile,
// moved by a timer) must show a picture that moves, and end as on X11 (each
// ends with 1 where its mode or its pages are refused, exunicod with -1
// where its datafile cannot be read); their pictures are not compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"
#include "png_file.h"
#include "process.h"
#include "scratch_dir.h"
#include "wayland.h"
#include "wayland_pointer.h"
#include "window.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

using picture = std::vector<std::uint32_t>;

// A key, as XTEST sends it on X11, as the probe's keyboard sends it on Wayland, and as the web
// tests' drivers name it in a browser (tests/web/engines.cjs).
struct key {
    KeySym x11;
    unsigned evdev;  // linux/input-event-codes.h
    const char* web;
};

constexpr key escape{XK_Escape, 1, "Escape"};
constexpr key space{XK_space, 57, "Space"};
constexpr key tab{XK_Tab, 15, "Tab"};
constexpr key letter_a{XK_a, 30, "KeyA"};
constexpr key left_shift{XK_Shift_L, 42, "Shift"};
constexpr key f6{XK_F6, 64, "F6"};
constexpr key digit_1{XK_1, 2, "1"};
constexpr key digit_3{XK_3, 4, "3"};

// One step of an example's run: the keys pressed (in this order, and let go in the other: Shift
// and A together; a single key pressed and let go), or the pointer moved to (x, y) of the window,
// then the picture it shows. With `hold`, the picture is taken while the keys are still down (the
// example shows what key[] says). The last step ends the example: no picture.
struct step {
    std::vector<key> keys;
    int pointer_x = -1;
    int pointer_y = -1;
    bool hold = false;
};

struct example_case {
    const char* name;
    int width;
    int height;
    int driver_rows;  // the top rows, where the example names its driver: told apart by design
    std::vector<step> steps;
    std::vector<std::string> arguments = {};
    // The columns compared, from the left (0: all): right of them, the example may name the keys
    // as the driver does (X11 by their keysyms, Wayland by the library's names).
    int compared_columns = 0;
    // An animation, which shows a different moment on each run: its picture must show and move,
    // and it must end as on X11, but its pictures are not compared.
    bool animated = false;
};

void PrintTo(const example_case& c, std::ostream* out) {
    *out << c.name;
}

// The pixels as 0xRRGGBB, whatever the fourth byte held.
picture opaque(picture pixels) {
    std::transform(pixels.begin(), pixels.end(), pixels.begin(), [](std::uint32_t value) { return value & 0xFFFFFFU; });
    return pixels;
}

// A port the example runs on: started, looked at, given keys and the pointer.
class port {
public:
    virtual ~port() = default;
    // Starts the example at `path`.
    virtual void start(const std::string& path, const std::vector<std::string>& arguments) = 0;
    // The window's pixels as 0xRRGGBB, nothing if they cannot be had (yet).
    virtual std::optional<picture> look() = 0;
    virtual void key_event(const key& which, bool down) = 0;
    virtual void move_pointer(int x, int y) = 0;
    // The example's exit status once it has ended, within `bound`: nothing if it did not end, or
    // ended by a signal.
    virtual std::optional<int> exit_status(probe::clock::duration bound) = 0;
    // What it wrote, or what was said of it.
    virtual std::string output() = 0;
};

// The exit status that a child's raw wait status `status` says, if it ended of itself.
std::optional<int> exit_status_of(std::optional<int> status) {
    if (!status || !WIFEXITED(*status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(*status);
}

// The library's windowed X11 driver on an Xvfb of its own: the examples ask for GFX_AUTODETECT,
// which the X11 driver takes as fullscreen, so a configuration of the library's (allegro.cfg in the
// directory that ALLEGRO names) gives them the windowed driver.
class x11_port : public port {
public:
    explicit x11_port(const example_case& c)
        : server_(24), display_(server_.display_name()), config_("examples-x11"), case_(c) {
        std::ofstream(config_ / "allegro.cfg") << "[graphics]\ngfx_card = XWIN\n";
    }
    void start(const std::string& path, const std::vector<std::string>& arguments) override {
        probe::launch how;
        how.display = server_.display_name();
        how.environment = {"ALLEGRO=" + config_.path().string()};
        how.capture_output = true;
        how.capture_errors = true;
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<probe::process>(argv, how);
        window_ =
            probe::find_window_sized(display_.get(), case_.name, case_.width, case_.height, probe::clock::now() + 60s);
        if (window_) {
            probe::focus(display_.get(), *window_);
        }
    }
    std::optional<picture> look() override {
        if (!window_) {
            return std::nullopt;
        }
        return opaque(probe::read_area(display_.get(), *window_, case_.width, case_.height));
    }
    void key_event(const key& which, bool down) override { probe::send_key(display_.get(), which.x11, down); }
    void move_pointer(int x, int y) override {
        // The window shows at the screen's corner: before it does, the screen's (x, y) is the same.
        XWarpPointer(display_.get(), None, window_ ? *window_ : DefaultRootWindow(display_.get()), 0, 0, 0, 0, x, y);
        XFlush(display_.get());
    }
    std::optional<int> exit_status(probe::clock::duration bound) override {
        return exit_status_of(program_->wait_for_exit(bound));
    }
    std::string output() override { return program_->output(); }

private:
    probe::xvfb server_;
    probe::connection display_;
    scratch_dir config_;
    example_case case_;
    std::unique_ptr<probe::process> program_;
    std::optional<Window> window_;
};

// Our Wayland port on a headless sway whose output is the example's size: GFX_AUTODETECT gives it
// the port's fullscreen window, which fills the output as the X11 window is filled. The compositor's
// own cursor is drawn into the output that the pictures are taken of, and an X server's never is:
// sway hides it once the pointer stands still.
class wayland_port : public port {
public:
    explicit wayland_port(const example_case& c)
        : session_(c.width, c.height, {"seat seat0 hide_cursor 100"}), keyboard_(session_), pointer_(session_) {}
    void start(const std::string& path, const std::vector<std::string>& arguments) override {
        probe::launch how;
        how.environment = session_.environment();
        how.capture_output = true;
        how.capture_errors = true;
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<probe::process>(argv, how);
    }
    std::optional<picture> look() override {
        auto shown = session_.screenshot();
        if (!shown) {
            return std::nullopt;
        }
        return opaque(std::move(*shown));
    }
    void key_event(const key& which, bool down) override { keyboard_.key(which.evdev, down); }
    void move_pointer(int x, int y) override { pointer_.move_to(x, y); }
    std::optional<int> exit_status(probe::clock::duration bound) override {
        return exit_status_of(program_->wait_for_exit(bound));
    }
    std::string output() override { return program_->output(); }

private:
    probe::wayland_session session_;
    probe::virtual_keyboard keyboard_;
    probe::virtual_pointer pointer_;
    std::unique_ptr<probe::process> program_;
};

// Our browser port in Chromium: the example built for the page, with the data it loads preloaded
// into its files (tests/web/port/CMakeLists.txt), served with combsweep's page and driven by
// tests/web/example_driver.cjs, which answers each command written to it with a line.
class browser_port : public port {
public:
    explicit browser_port(const example_case& c) : case_(c), scratch_("examples-browser") {
        // A driver that has died is said by its answers, not by a signal to the test.
        signal(SIGPIPE, SIG_IGN);
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        probe::launch how;
        how.capture_output = true;
        how.input_fd = fds[0];
        how.environment = {"NODE_PATH=" COMBSWEEP_NODE_MODULES, "COMBSWEEP_WEB_DIR=" COMBSWEEP_WEB_DIR};
        driver_ = std::make_unique<probe::process>(
            std::vector<std::string>{COMBSWEEP_NODE, COMBSWEEP_EXAMPLE_DRIVER, "--engine", "chromium"}, how);
        close(fds[0]);
        commands_ = fds[1];
    }
    ~browser_port() override { finish(); }
    browser_port(const browser_port&) = delete;
    browser_port& operator=(const browser_port&) = delete;

    void start(const std::string& path, const std::vector<std::string>& arguments) override {
        // An argument that names a file beside the examples is that file's name in the browser:
        // preloaded at the root of the example's files, where it starts.
        std::string command = "start " + std::filesystem::path(path).filename().string();
        for (const std::string& argument : arguments) {
            const bool beside = argument.rfind(std::string(COMBSWEEP_EXAMPLES) + "/", 0) == 0;
            command += " " + (beside ? std::filesystem::path(argument).filename().string() : argument);
        }
        note(command, ask(command));
    }
    std::optional<picture> look() override {
        const std::filesystem::path file = scratch_ / "look";
        const std::string answer = ask("look " + file.string());
        std::istringstream words(answer);
        std::string word;
        int width = 0;
        int height = 0;
        if (!(words >> word >> width >> height) || word != "picture") {
            return std::nullopt;
        }
        // Before the example's mode is set, the canvas is the page's.
        if (width != case_.width || height != case_.height) {
            return std::nullopt;
        }
        picture shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(shown.data()), static_cast<std::streamsize>(shown.size() * 4))) {
            return std::nullopt;
        }
        return shown;
    }
    void key_event(const key& which, bool down) override {
        const std::string command = std::string("key ") + which.web + (down ? " down" : " up");
        note(command, ask(command));
    }
    void move_pointer(int x, int y) override {
        const std::string command = "pointer " + std::to_string(x) + " " + std::to_string(y);
        note(command, ask(command));
    }
    std::optional<int> exit_status(probe::clock::duration bound) override {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
        const std::string answer = ask("status " + std::to_string(seconds), bound + 30s);
        std::istringstream words(answer);
        std::string word;
        int status = 0;
        if (!(words >> word >> status) || word != "status") {
            return std::nullopt;
        }
        return status;
    }
    std::string output() override { return notes_ + driver_->output(); }
    // Ends the driver, which checks the page for console errors and uncaught exceptions: true if
    // it found none and ended well.
    bool finish() {
        if (commands_ == -1) {
            return finished_well_;
        }
        const std::string end = "end\n";
        finished_well_ = write(commands_, end.data(), end.size()) == static_cast<ssize_t>(end.size());
        close(commands_);
        commands_ = -1;
        const auto status = driver_->wait_for_exit(120s);
        finished_well_ = finished_well_ && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
        return finished_well_;
    }

private:
    // Writes `command`, and waits for its answer (the driver's next line that starts with "> ");
    // empty if none came within `bound`.
    std::string ask(const std::string& command, probe::clock::duration bound = 60s) {
        const std::string line = command + "\n";
        if (commands_ == -1 || write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return "";
        }
        std::string answer;
        probe::poll_until(
            probe::clock::now() + bound,
            [&] {
                const std::string said = driver_->output();
                for (std::size_t end; (end = said.find('\n', read_)) != std::string::npos; read_ = end + 1) {
                    if (said.compare(read_, 2, "> ") == 0) {
                        answer = said.substr(read_ + 2, end - read_ - 2);
                        read_ = end + 1;
                        return true;
                    }
                }
                return false;
            },
            5ms);
        return answer;
    }
    // Keeps what went wrong with a command, for output().
    void note(const std::string& command, const std::string& answer) {
        if (answer != "done" && answer != "started") {
            notes_ += command + ": " + (answer.empty() ? "no answer" : answer) + "\n";
        }
    }

    example_case case_;
    scratch_dir scratch_;
    std::unique_ptr<probe::process> driver_;
    int commands_ = -1;
    std::size_t read_ = 0;
    std::string notes_;
    bool finished_well_ = false;
};

// The picture once it differs from `before` (unless that is empty) and then stands still for four
// looks in a row, 400 ms (longer than sway shows its cursor after the pointer moves); nothing after
// the bound.
std::optional<picture> next_picture(port& on, const picture& before) {
    std::optional<picture> last;
    int same = 0;
    std::optional<picture> settled;
    probe::poll_until(
        probe::clock::now() + 30s,
        [&] {
            auto now = on.look();
            if (!now || (!before.empty() && *now == before)) {
                same = 0;
                last.reset();
                return false;
            }
            same = (last && *last == *now) ? same + 1 : 0;
            last = std::move(now);
            if (same >= 4) {
                settled = last;
                return true;
            }
            return false;
        },
        100ms);
    return settled;
}

// An animated example's picture once it shows (it is not `before`) and moves on (a later look
// differs from it); nothing if it did not within the bound.
std::optional<picture> moving_picture(port& on, const picture& before) {
    std::optional<picture> first;
    const bool moved = probe::poll_until(
        probe::clock::now() + 30s,
        [&] {
            auto now = on.look();
            if (!now || (!before.empty() && *now == before)) {
                return false;
            }
            if (!first) {
                first = std::move(now);
                return false;
            }
            return *now != *first;
        },
        100ms);
    return moved ? first : std::nullopt;
}

// What one run of an example came to: its pictures, step by step, and how it ended.
struct run_result {
    std::vector<picture> pictures;
    std::optional<int> status;
    std::string output;
};

run_result run_example(port& on, const example_case& c, const std::string& path) {
    run_result result;
    // Whatever shows before the example does (sway's background; nothing on X11, whose picture is
    // the example's window) is not its first picture.
    const picture background = on.look().value_or(picture{});
    // The pointer stands in the middle of the window as it opens, on each port: where it is, and
    // where X11's driver, which is told where it is once it moves, has it until then.
    on.move_pointer(c.width / 2, c.height / 2);
    on.start(path, c.arguments);
    auto first = c.animated ? moving_picture(on, background) : next_picture(on, background);
    if (!first) {
        result.output = on.output();
        return result;
    }
    result.pictures.push_back(*first);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const step& s = c.steps[i];
        if (s.pointer_x >= 0) {
            on.move_pointer(s.pointer_x, s.pointer_y);
        }
        for (const key& k : s.keys) {
            on.key_event(k, true);
            std::this_thread::sleep_for(80ms);
        }
        const auto release = [&] {
            for (auto k = s.keys.rbegin(); k != s.keys.rend(); ++k) {
                on.key_event(*k, false);
                std::this_thread::sleep_for(20ms);
            }
        };
        if (!s.hold) {
            release();
        }
        if (i + 1 < c.steps.size()) {
            auto shown = next_picture(on, result.pictures.back());
            if (!shown) {
                break;
            }
            result.pictures.push_back(*shown);
        }
        if (s.hold) {
            release();
        }
    }
    result.status = on.exit_status(30s);
    result.output = on.output();
    return result;
}

// How many pixels of `got` and `want` differ where the example's pictures are compared: below its
// driver's rows, left of its compared columns.
long differences(const picture& got, const picture& want, const example_case& c) {
    const int columns = c.compared_columns > 0 ? c.compared_columns : c.width;
    long differ = 0;
    for (int y = c.driver_rows; y < c.height; ++y) {
        for (int x = 0; x < columns; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + x;
            differ += got[i] != want[i] ? 1 : 0;
        }
    }
    return differ;
}

// Keeps `shown` as NAME.png in the working directory (the build's tests/), to be looked at when a
// picture differs.
void keep(const picture& shown, int width, const std::string& name) {
    probe::rgb_image image;
    image.width = width;
    image.height = static_cast<int>(shown.size()) / width;
    for (const std::uint32_t value : shown) {
        image.rgb.push_back(static_cast<std::uint8_t>(value >> 16));
        image.rgb.push_back(static_cast<std::uint8_t>(value >> 8));
        image.rgb.push_back(static_cast<std::uint8_t>(value));
    }
    probe::write_png(name + ".png", image);
}

// The run of an example on `port`, held against its run on X11: each picture the same, kept as
// NAME-STEP-{x11,PORT}.png in the working directory where it is not, and the same status.
void expect_as_on_x11(const example_case& c, const run_result& on_x11, const run_result& on_port,
                      const std::string& port) {
    ASSERT_EQ(on_x11.pictures.size(), c.steps.size()) << "on X11, the steps did not all show: " << on_x11.output;
    ASSERT_EQ(on_port.pictures.size(), c.steps.size()) << "on " << port << ", " << on_port.pictures.size() << " of "
                                                       << c.steps.size() << " pictures showed: " << on_port.output;
    for (std::size_t i = 0; i < c.steps.size() && !c.animated; ++i) {
        const long differ = differences(on_port.pictures[i], on_x11.pictures[i], c);
        const std::string kept = std::string(c.name) + "-" + std::to_string(i);
        EXPECT_EQ(differ, 0) << "on " << port << ", picture " << i << " of " << c.name
                             << " differs from X11's (kept as " << kept << "-{x11," << port << "}.png)";
        if (differ != 0) {
            keep(on_x11.pictures[i], c.width, kept + "-x11");
            std::string port_kept = kept;
            port_kept += "-" + port;
            keep(on_port.pictures[i], c.width, port_kept);
        }
    }
    ASSERT_TRUE(on_x11.status) << "on X11, it did not end of itself: " << on_x11.output;
    ASSERT_TRUE(on_port.status) << "on " << port << ", it did not end of itself: " << on_port.output;
    EXPECT_EQ(*on_port.status, *on_x11.status);
}

// The example's run with the X11 driver.
run_result run_on_x11(const example_case& c) {
    x11_port x11(c);
    return run_example(x11, c, std::string(COMBSWEEP_EXAMPLES) + "/" + c.name);
}

class examples : public testing::TestWithParam<example_case> {
protected:
    void SetUp() override {
        if (const std::string why = probe::wayland_session_missing(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

TEST_P(examples, behave_on_wayland_as_with_the_x11_driver) {
    const example_case& c = GetParam();
    const run_result on_x11 = run_on_x11(c);
    run_result on_wayland;
    {
        wayland_port wayland(c);
        on_wayland = run_example(wayland, c, std::string(COMBSWEEP_EXAMPLES) + "/" + c.name);
    }
    expect_as_on_x11(c, on_x11, on_wayland, "wayland");
}

// The same examples on the browser port, built beside the browser build (the web_examples_link
// test builds them), in Chromium.
class examples_in_the_browser : public testing::TestWithParam<example_case> {};

TEST_P(examples_in_the_browser, behave_in_chromium_as_with_the_x11_driver) {
    const example_case& c = GetParam();
    const run_result on_x11 = run_on_x11(c);
    run_result in_chromium;
    {
        browser_port browser(c);
        in_chromium = run_example(browser, c, c.name);
        EXPECT_TRUE(browser.finish()) << "the page had console errors or uncaught exceptions, or its driver failed: "
                                      << browser.output();
    }
    expect_as_on_x11(c, on_x11, in_chromium, "chromium");
}

// The table: the examples run, each for what it shows (at the top of this file).
std::vector<example_case> table() {
    return {example_case{"exhello", 320, 200, 0, {step{{escape}}}},
            example_case{
                "extruec", 640, 480, 0, {step{{space}}, step{{space}}, step{{space}}, step{{space}}, step{{space}}}},
            example_case{"exbitmap", 320, 200, 0, {step{{escape}}}, {std::string(COMBSWEEP_EXAMPLES) + "/mysha.pcx"}},
            example_case{"exkeys",
                         640,
                         480,
                         24,
                         {step{{letter_a}}, step{{escape}}, step{{letter_a}}, step{{escape}}, step{{letter_a}},
                          step{{escape}}, step{{left_shift, letter_a}}, step{{escape}}, step{{f6}},
                          step{{digit_1, digit_3}, -1, -1, true}, step{{escape}}},
                         {},
                         336},
            example_case{"exgui", 640, 480, 0, {step{{tab}}, step{{tab}}, step{{escape}}}},
            example_case{"exmouse",
                         320,
                         200,
                         24,
                         {step{{}, 100, 50}, step{{space}}, step{{}, 200, 150}, step{{space}}, step{{escape}}}},
            // Animations: a virtual screen scrolled, pages flipped, and text of many scripts in a
            // font from a datafile moved by a timer.
            example_case{"exscroll", 320, 240, 0, {step{{escape}}}, {}, 0, true},
            example_case{"exflip", 320, 200, 0, {step{{escape}}}, {}, 0, true},
            example_case{"exunicod", 640, 480, 0, {step{{escape}}}, {}, 0, true}};
}

std::string case_name(const testing::TestParamInfo<example_case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(of_the_library, examples, testing::ValuesIn(table()), case_name);
INSTANTIATE_TEST_SUITE_P(of_the_library, examples_in_the_browser, testing::ValuesIn(table()), case_name);

}  // namespace
