#include "OverbrowHook/AgentProcess.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace overbrowhook {

namespace {

// The whole of a small /proc file; empty when it cannot be read.
std::string readSmallFile(const std::string &path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > 16384)
            break;
    }
    ::close(fd);
    return text;
}

std::string readLink(const std::string &path) {
    char buffer[4096];
    const ssize_t count = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (count <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(count));
}

std::string_view lastPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The fields of /proc/PID/stat after the command name, which is in parentheses and may itself
// hold blanks and parentheses: the last ")" ends it.
std::optional<std::array<long long, 5>> statFields(const std::string &stat, std::string &name) {
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    name = stat.substr(open + 1, close - open - 1);
    // state ppid pgrp session tty_nr
    char state = 0;
    std::array<long long, 5> fields{};
    if (std::sscanf(stat.c_str() + close + 1, " %c %lld %lld %lld %lld", &state, &fields[0],
                    &fields[1], &fields[2], &fields[3]) != 5)
        return std::nullopt;
    return fields;
}

dev_t terminalDevice(long long ttyNumber) {
    const auto value = static_cast<unsigned long long>(ttyNumber);
    const unsigned major = (value >> 8) & 0xfff;
    const unsigned minor = (value & 0xff) | ((value >> 12) & 0xfff00);
    return makedev(major, minor);
}

bool isDeviceAt(const std::string &path, dev_t device) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// The path of the agent's terminal: one of its standard descriptors when one is open on it,
// else the pseudo-terminal of that number.
std::string terminalPath(pid_t pid, dev_t device) {
    const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd/";
    for (const char *fd : {"0", "1", "2"}) {
        const std::string target = readLink(fdFolder + fd);
        if (target.starts_with("/dev/") && isDeviceAt(target, device))
            return target;
    }
    const unsigned major = ::major(device);
    if (major >= 136 && major <= 143) {
        const std::string pts = "/dev/pts/" + std::to_string(::minor(device) + (major - 136) * 256);
        if (isDeviceAt(pts, device))
            return pts;
    }
    return {};
}

} // namespace

bool isShellName(std::string_view name) {
    static constexpr std::string_view shells[] = {
        "sh",  "bash", "dash", "zsh",  "ksh", "ksh93", "mksh",    "pdksh", "oksh",
        "ash", "yash", "posh", "fish", "csh", "tcsh",  "busybox", "rbash"};
    for (const std::string_view shell : shells)
        if (name == shell)
            return true;
    return false;
}

std::optional<ProcessLink> readProcessLink(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::string name;
    const auto fields = statFields(readSmallFile(folder + "/stat"), name);
    if (!fields)
        return std::nullopt;
    ProcessLink link;
    link.parent = static_cast<pid_t>((*fields)[0]);
    link.terminal = (*fields)[3] == 0 ? 0 : terminalDevice((*fields)[3]);
    // The program's file names the shell better than the process name, which a program may
    // change; the name serves when the file cannot be read.
    const std::string program = readLink(folder + "/exe");
    link.shell = isShellName(program.empty() ? std::string_view(name) : lastPart(program));
    return link;
}

AgentProcess findAgentProcess() {
    return agentProcessFrom(::getppid());
}

AgentProcess agentProcessFrom(pid_t start) {
    pid_t pid = start;
    // A chain of shells longer than this is not an agent's.
    for (int step = 0; step < 64 && pid > 1; ++step) {
        const auto link = readProcessLink(pid);
        if (!link)
            break;
        if (!link->shell) {
            AgentProcess agent;
            agent.pid = static_cast<std::uint32_t>(pid);
            if (link->terminal != 0)
                agent.tty = terminalPath(pid, link->terminal);
            return agent;
        }
        pid = link->parent;
    }
    AgentProcess agent;
    agent.pid = static_cast<std::uint32_t>(start);
    return agent;
}

} // namespace overbrowhook
