// The Wine prefix is marked as made only when making it went well to the end:
// its server, which writes the registry out as it ends, must end well too.
// Run against stand-ins for wine64 and wineserver, so no Wine is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_dir.h"
#include "wine.h"

namespace {

namespace fs = std::filesystem;

// Writes an executable shell script.
void write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

TEST(wine_prefix, is_marked_as_made_only_if_its_server_ended_well) {
    const struct {
        const char* what;
        int server_wait_status;
        bool made;
    } cases[] = {
        {"server ended well", 0, true},
        {"server failed", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const scratch_dir scratch("wine-test");
        fs::create_directories(scratch / "bin");
        write_script(scratch / "bin" / "wine64", "exit 0");
        write_script(scratch / "bin" / "wineserver",
                     "case $1 in --wait) exit " + std::to_string(c.server_wait_status) + ";; esac\nexit 0");
        const fs::path prefix = scratch / "prefix";

        bool made = false;
        try {
            const probe::wine_prefix wine(prefix, scratch / "bin" / "wine64");
            made = true;
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string(failure.what()).find("did not end well"), std::string::npos) << failure.what();
        }
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(fs::exists(prefix / "combsweep-prefix-ready"), c.made);
    }
}

}  // namespace
