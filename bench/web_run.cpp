// Measuring the browser build: one run of bench/web_run.cjs, which drives
// headless Chromium and reads the figures from inside the page, read back
// from what it prints.
#include <sys/wait.h>

#include <sstream>
#include <stdexcept>

#include "picture.h"
#include "process.h"
#include "run.h"

namespace bench {

run_result measure_web(const std::string& runner, const std::string& url) {
    probe::launch how;
    how.capture_output = true;  // its errors go to ours
    probe::process harness({"node", runner, url}, how);
    const auto status = harness.wait_for_exit(std::chrono::minutes(2));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("the browser run did not end well");
    }
    run_result result;
    std::istringstream lines(harness.output());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "rows") {
            result.rows.push_back(-1);  // no row 0
            for (double ms = 0; words >> ms;) {
                result.rows.push_back(ms / 1e3);
            }
            continue;
        }
        double value = 0;
        words >> value;
        if (name == "escape_to_status") {
            result.figures["escape to end"] = value / 1e3;
        } else if (name == "wasm_heap") {
            result.figures["wasm heap"] = value / (1024.0 * 1024.0);
        } else if (name == "js_heap") {
            result.figures["js heap"] = value / (1024.0 * 1024.0);
        } else if (name == "download") {
            result.figures["download"] = value / 1024.0;
        }
    }
    if (result.rows.size() != static_cast<std::size_t>(probe::height)) {
        throw std::runtime_error("the browser run did not see rows 1 to 479");
    }
    add_pace(result);
    return result;
}

}  // namespace bench
