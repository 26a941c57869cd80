// The machine's processes as /proc shows them: what a test looks at to tell
// that nothing it started is left running.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace probe {

// One line of /proc/PID/stat, the fields the probe needs.
struct proc_entry {
    pid_t pid = 0;
    std::string name;  // the command name, without its parentheses
    char state = '?';  // R, S, T, Z, ...
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
};

// Every process on the machine that is not a zombie.
std::vector<proc_entry> living_processes();

// The process `pid`, if it exists and is not a zombie.
std::optional<proc_entry> living_process(pid_t pid);

// The living members of session `sid`, as "pid (name)" lines.
std::vector<std::string> session_members(pid_t sid);

// The living children of `parent`.
std::vector<proc_entry> children_of(pid_t parent);

// The value of `name` in the environment that `pid` was started with, if it was set.
std::optional<std::string> environment_of(pid_t pid, const std::string& name);

}  // namespace probe
