// Measuring a page in a browser engine: one run of bench/web_run.cjs, which
// drives the engine as the web tests do and reads the figures from inside the
// page, read back from what it prints.
#include <sys/wait.h>

#include <sstream>
#include <stdexcept>

#include "picture.h"
#include "process.h"
#include "run.h"

namespace bench {

run_result measure_web(const web_subject& what) {
    probe::launch how;
    how.capture_output = true;  // its errors go to ours
    probe::process harness({"node", what.runner, what.engine, what.site, what.sweeps ? "sweep" : "floor"}, how);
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
        } else if (name == "cpu") {
            result.figures["cpu"] = value;
        } else if (name.rfind("start_", 0) == 0) {
            result.figures[name] = value / 1e3;  // start_fetched, start_compiled, start_threads, start_shown
        }
    }
    const std::size_t rows = what.sweeps ? probe::height : 2;
    if (result.rows.size() != rows) {
        throw std::runtime_error(what.sweeps ? "the browser run did not see rows 1 to 479"
                                             : "the browser run did not see row 1 alone");
    }
    add_pace(result);
    return result;
}

}  // namespace bench
