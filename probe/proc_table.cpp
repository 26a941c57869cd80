/*
 * Reads process details out of /proc afresh on each call and keeps nothing between calls.
 * read_stat turns one stat file into an entry, living_processes applies it to the numbered
 * directories and drops zombies, and the session and child queries filter that list. The list is
 * no atomic snapshot, as processes can start or end during the walk.
 */
#include "proc_table.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace probe {
namespace {

// Parses /proc/PID/stat: "pid (name) state ppid pgrp session ...", where the name may hold spaces.
std::optional<proc_entry> read_stat(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    // A process can end between the directory listing and this read, so a missing or empty file
    // means no entry, not an error.
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    const auto open_paren = line.find('(');
    // The last ')' ends the name, since a name may hold one itself: "7 (a) b) S 1 7 7" gives the
    // name "a) b", and the fields after it are numbers and a letter.
    const auto close_paren = line.rfind(')');
    if (open_paren == std::string::npos || close_paren == std::string::npos || close_paren < open_paren) {
        return std::nullopt;
    }
    proc_entry entry;
    entry.pid = static_cast<pid_t>(std::stol(line.substr(0, open_paren)));
    entry.name = line.substr(open_paren + 1, close_paren - open_paren - 1);
    std::istringstream rest(line.substr(close_paren + 1));
    long parent = 0;
    long group = 0;
    long session = 0;
    rest >> entry.state >> parent >> group >> session;
    entry.parent = static_cast<pid_t>(parent);
    entry.group = static_cast<pid_t>(group);
    entry.session = static_cast<pid_t>(session);
    return entry;
}

}  // namespace

std::vector<proc_entry> living_processes() {
    std::vector<proc_entry> found;
    // The deleter closes the directory on each return, and is not called when opendir gave null.
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), &closedir);
    if (!proc) {
        return found;
    }
    while (const dirent* entry = readdir(proc.get())) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        const auto process = read_stat(entry->d_name);
        if (process && process->state != 'Z') {
            found.push_back(*process);
        }
    }
    return found;
}

std::optional<proc_entry> living_process(pid_t pid) {
    auto process = read_stat(std::to_string(pid));
    return process && process->state != 'Z' ? process : std::nullopt;
}

std::vector<std::string> session_members(pid_t sid) {
    std::vector<std::string> members;
    for (const auto& process : living_processes()) {
        if (process.session == sid) {
            members.push_back(std::to_string(process.pid) + " (" + process.name + ")");
        }
    }
    return members;
}

std::vector<proc_entry> children_of(pid_t parent) {
    auto all = living_processes();
    std::vector<proc_entry> children;
    std::copy_if(all.begin(), all.end(), std::back_inserter(children),
                 [parent](const proc_entry& process) { return process.parent == parent; });
    return children;
}

std::optional<std::string> environment_of(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    // With the "=" included, asking for "HOME" cannot match "HOMEPAGE=x".
    const std::string prefix = name + "=";
    // Settings in environ end in a NUL, not a newline, so values with newlines stay whole. A file
    // that cannot be opened ends the loop at once and gives nothing.
    for (std::string setting; std::getline(in, setting, '\0');) {
        if (setting.compare(0, prefix.size(), prefix) == 0) {
            return setting.substr(prefix.size());
        }
    }
    return std::nullopt;
}

}  // namespace probe
