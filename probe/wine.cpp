#include "wine.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "process.h"

namespace probe {
namespace {

using namespace std::chrono_literals;

// Written last when a prefix is made, so that a half-made one is made again.
constexpr const char* ready_mark = "combsweep-prefix-ready";

// Debian's Wine keeps its server's socket and lock in server-DEV-INODE (of the
// prefix) in a new directory under /tmp, wine-XXXXXX, every time a server
// starts, and never removes it. TMPDIR cannot keep it elsewhere: Wine 10 as
// Debian 13 ships it does not run with TMPDIR set at all ("free(): invalid
// pointer"). So the prefix's own are removed once its server has ended.
void remove_server_dirs(const std::string& prefix) {
    struct stat info = {};
    if (stat(prefix.c_str(), &info) != 0) {
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    const std::string own = ".wine-" + std::to_string(getuid());
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ignored)) {
        const std::string parent = entry.path().filename().string();
        if ((parent.rfind("wine-", 0) != 0 && parent != own) ||
            !std::filesystem::exists(entry.path() / name, ignored)) {
            continue;
        }
        std::filesystem::remove_all(entry.path() / name, ignored);
        if (std::filesystem::is_empty(entry.path(), ignored)) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

bool ended_well(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

wine_prefix::wine_prefix(std::string directory, std::string wine)
    : directory_(std::move(directory)), wine_(std::move(wine)) {
    const bool ready = std::filesystem::exists(std::filesystem::path(directory_) / ready_mark);
    if (!ready) {
        std::filesystem::remove_all(directory_);
    }
    std::filesystem::create_directories(directory_);
    if (ready) {
        return;
    }
    // The first start makes the prefix (about 10 s). Wine's default Direct3D renderer
    // draws DirectDraw windows through OpenGL, which under Mesa's software renderer
    // falls behind and can stop showing rows; its GDI renderer shows every row on time.
    if (!run({"wineboot", "--init"}) ||
        !run({"reg", "add", "HKCU\\Software\\Wine\\Direct3D", "/v", "renderer", "/d", "gdi", "/f"})) {
        stop_server();
        throw std::runtime_error("cannot make the Wine prefix " + directory_);
    }
    // The registry is written out when the server ends: a prefix whose server did not
    // end well may lack its settings, and is not marked as made.
    if (!run_server("--wait", 60s)) {
        stop_server();
        throw std::runtime_error("the Wine server of " + directory_ + " did not end well after making it");
    }
    std::ofstream(std::filesystem::path(directory_) / ready_mark) << "made by the combsweep tests\n";
}

wine_prefix::~wine_prefix() {
    stop_server();
}

void wine_prefix::stop_server() const {
    run_server("--kill", 30s);
    remove_server_dirs(directory_);
}

std::vector<std::string> wine_prefix::server_command(const std::vector<std::string>& options) const {
    std::vector<std::string> argv{std::filesystem::path(wine_).parent_path() / "wineserver"};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

bool wine_prefix::run_server(const std::string& option, std::chrono::seconds bound) const {
    launch how;
    how.silent = true;
    how.environment = environment();
    process server(server_command({option}), how);
    return ended_well(server.wait_for_exit(bound));
}

std::vector<std::string> wine_prefix::environment(const std::string& debug) const {
    // No Mono or Gecko installer dialogs: nothing here needs .NET or a browser engine.
    return {"WINEPREFIX=" + directory_, "WINEDEBUG=" + debug, "WINEDLLOVERRIDES=mscoree,mshtml="};
}

bool wine_prefix::run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{wine_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    launch how;
    how.silent = true;
    how.environment = environment();
    process wine(argv, how);
    return ended_well(wine.wait_for_exit(120s));
}

}  // namespace probe
