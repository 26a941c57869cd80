// A private Wine prefix for running the Windows build: made once under the
// build tree with the settings the Windows build needs there, and emptied of
// its processes when the object goes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace probe {

class wine_prefix {
public:
    // Uses the prefix at `directory`, making it first if it is not there yet;
    // `wine` is the wine64 loader, with wineserver beside it. Throws std::runtime_error on failure.
    wine_prefix(std::string directory, std::string wine);
    // Ends every process still running in the prefix, and its wineserver.
    ~wine_prefix();
    wine_prefix(const wine_prefix&) = delete;
    wine_prefix& operator=(const wine_prefix&) = delete;

    // The command that runs `exe` (a path on this machine) in the prefix.
    std::vector<std::string> command(const std::string& exe) const { return {wine_, exe}; }
    // The command that runs the prefix's wineserver with `options`.
    std::vector<std::string> server_command(const std::vector<std::string>& options) const;
    // The settings the command needs, as NAME=VALUE; `debug` is a WINEDEBUG channel list.
    std::vector<std::string> environment(const std::string& debug = "-all") const;

private:
    // Runs wine with `arguments` in the prefix and waits for it; false if it failed.
    bool run(const std::vector<std::string>& arguments) const;
    // Runs the prefix's wineserver with `option` and waits for it, up to `bound`; false if it failed.
    bool run_server(const std::string& option, std::chrono::seconds bound) const;
    // Ends every process in the prefix, and its server.
    void stop_server() const;

    std::string directory_;
    std::string wine_;
};

}  // namespace probe
