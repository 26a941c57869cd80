// bare-page: the floor for the browser build in the benchmark. The plainest
// threaded WebAssembly page, built as combsweep's is (main on a worker of its
// own, the same pool of threads, exit and memory), that shows what combsweep
// shows first: main writes row 1 (the right comb, pixel value 10) into a
// screen in shared memory, the page copies it onto its canvas on the next
// display frame, and Escape, seen by the page, ends it with status 0.
#include <emscripten/threading.h>

#include <cmath>
#include <cstdint>

constexpr int width = 640;
constexpr int height = 480;
constexpr int dots = 11;
constexpr int spacing = 20;
constexpr std::uint32_t first_value = 10;

// The page's side (bench/bare_page.js), run on the page's thread while main waits for it.
extern "C" void bare_page_show(const std::uint32_t* pixels, volatile int* escape, int width, int height);

std::uint32_t screen[width * height];
volatile int escape = 0;

// Shows row 1 and waits for Escape.
int main() {
    for (int k = 0; k < dots; ++k) {
        screen[width + width - 1 - spacing * k] = first_value;
    }
    bare_page_show(screen, &escape, width, height);
    while (__atomic_load_n(&escape, __ATOMIC_SEQ_CST) == 0) {
        emscripten_futex_wait(const_cast<int*>(&escape), 0, INFINITY);
    }
    return 0;
}
