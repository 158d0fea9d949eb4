#pragma once

// Which process a hook speaks for. An agent runs its hook command through a shell, and the
// command may be a script that runs this program in turn; the agent itself is the nearest
// ancestor that is not a shell. Read from /proc.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace overbrowhook {

struct AgentProcess {
    std::uint32_t pid = 0;
    // The agent's controlling terminal ("/dev/pts/3"), empty when it has none.
    std::string tty;
};

// The nearest ancestor of this process that is not a shell, and its terminal.
AgentProcess findAgentProcess();
// The same walk from `start` upwards: `start` itself when it is not a shell.
AgentProcess agentProcessFrom(pid_t start);

// The parent of `pid` and whether the program it runs is a shell; nothing when the process
// cannot be read.
struct ProcessLink {
    pid_t parent = 0;
    bool shell = false;
    // The controlling terminal's device number, 0 when there is none.
    dev_t terminal = 0;
};
std::optional<ProcessLink> readProcessLink(pid_t pid);

// Whether a program of this name (a path's last part) is a command shell.
bool isShellName(std::string_view name);

} // namespace overbrowhook
