// The Debian package, built by scripts/package from a clean clone: what it
// holds and where, that the desktop files in it validate, and that the
// packaged program, unpacked into a scratch root (never installed), draws the
// exact picture and ends with status 0 on Escape.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "process.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;

struct command_result {
    bool ok = false;
    std::string output;
};

// Runs `argv` with `environment` and waits for it, up to `bound`.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   probe::clock::duration bound = 120s) {
    probe::launch how;
    how.capture_output = true;
    how.capture_errors = true;
    how.environment = environment;
    probe::process command(argv, how);
    const auto status = command.wait_for_exit(bound);
    return {status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0, command.output()};
}

class package : public testing::Test {
protected:
    // The package that the set-up (tests/package_build.sh) made and unpacked.
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(COMBSWEEP_PACKAGE_DIR)) {
            if (entry.path().extension() == ".deb") {
                deb_ = entry.path();
            }
        }
        ASSERT_FALSE(deb_.empty()) << "no package in " << COMBSWEEP_PACKAGE_DIR;
    }

    static std::string root() { return std::string(COMBSWEEP_PACKAGE_DIR) + "/root"; }
    std::string deb_;
};

TEST_F(package, is_named_for_its_version_and_holds_each_file_at_its_place) {
    EXPECT_EQ(std::filesystem::path(deb_).filename(), std::string("combsweep_") + COMBSWEEP_VERSION + "_amd64.deb");
    const auto listing = run({"dpkg-deb", "-c", deb_});
    ASSERT_TRUE(listing.ok) << listing.output;
    for (const char* path :
         {"./usr/bin/combsweep", "./usr/share/applications/combsweep.desktop",
          "./usr/share/icons/hicolor/scalable/apps/combsweep.svg", "./usr/share/icons/hicolor/48x48/apps/combsweep.png",
          "./usr/share/icons/hicolor/64x64/apps/combsweep.png", "./usr/share/icons/hicolor/128x128/apps/combsweep.png",
          "./usr/share/icons/hicolor/256x256/apps/combsweep.png",
          "./usr/share/metainfo/org.combsweep.combsweep.metainfo.xml", "./usr/share/man/man1/combsweep.1.gz",
          "./usr/share/doc/combsweep/copyright"}) {
        EXPECT_NE(listing.output.find(std::string(" ") + path + "\n"), std::string::npos) << path << " is missing";
    }
    const auto fields = run({"dpkg-deb", "-f", deb_, "Depends", "Recommends"});
    EXPECT_NE(fields.output.find("liballegro4.4"), std::string::npos) << fields.output;
    EXPECT_NE(fields.output.find("Recommends: x11-utils"), std::string::npos) << fields.output;
}

TEST_F(package, desktop_entry_and_metainfo_validate_as_installed) {
    const auto entry = run({"desktop-file-validate", root() + "/usr/share/applications/combsweep.desktop"});
    EXPECT_TRUE(entry.ok && entry.output.empty()) << entry.output;
    const auto metainfo = run({"appstreamcli", "validate", "--pedantic", "--no-net",
                               root() + "/usr/share/metainfo/org.combsweep.combsweep.metainfo.xml"});
    EXPECT_TRUE(metainfo.ok) << metainfo.output;
}

TEST_F(package, packaged_program_draws_the_exact_picture_and_ends_with_status_0_on_escape) {
    const probe::xvfb server(24);
    expect_exact_sweep([&] { return probe::run_sweep(root() + "/usr/bin/combsweep", server.display_name(), 60s); });
}

}  // namespace
