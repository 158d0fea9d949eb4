// The companion as a user meets it: the real program in sample mode under a virtual X server.
// Three figures, each the median of five runs, beside the same figures of a minimal Qt window
// program measured in the same run:
//   - the time from starting the program until the Work window is mapped;
//   - the CPU time used over 60 seconds of idling with the pointer away from the notch;
//   - the resident memory 10 seconds after the window is mapped.
// The start-up runs one after another; the idle runs of all ten programs go side by side, each
// on a server of its own, since a process's CPU time and memory are its own.
//
// Runs by scripts/bench, or on its own: bench_startup [--idle SECONDS] [--runs N]

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A virtual X server on a display it chose itself.
class Server {
public:
    Server() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it accepts connections.
        char buffer[32] = {};
        std::size_t got = 0;
        while (got < sizeof buffer - 1) {
            const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - 1 - got);
            if (n <= 0 || std::memchr(buffer, '\n', got + n))
                break;
            got += n;
        }
        ::close(fds[0]);
        const int number = std::atoi(buffer);
        if (buffer[0] >= '0' && buffer[0] <= '9')
            display_ = ":" + std::to_string(number);
    }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

pid_t launch(const std::string &program, const std::vector<std::string> &arguments,
             const std::string &display, const std::string &home) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/.runtime").c_str(), 1);
    ::unsetenv("OVERBROW_DEBUG");
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

std::string windowName(xcb_connection_t *c, xcb_window_t window) {
    auto cookie =
        xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply == nullptr)
        return {};
    std::string name(static_cast<const char *>(xcb_get_property_value(reply)),
                     std::size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name;
}

// One program on a server of its own, up to its window named "Tarnwick" being mapped.
struct Run {
    std::unique_ptr<Server> server;
    std::filesystem::path home;
    pid_t pid = -1;
    double mappedMs = -1;

    Run(const std::string &program, const std::vector<std::string> &arguments) {
        server = std::make_unique<Server>();
        if (server->display().empty())
            return;
        char pattern[] = "/tmp/overbrow-bench-XXXXXX";
        home = ::mkdtemp(pattern);
        std::filesystem::create_directories(home / ".runtime");
        std::filesystem::permissions(home / ".runtime", std::filesystem::perms::owner_all);
        xcb_connection_t *c = xcb_connect(server->display().c_str(), nullptr);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // The pointer rests away from the notch at the top centre.
        xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 800, 700);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        const auto start = Clock::now();
        pid = launch(program, arguments, server->display(), home.string());
        while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window =
                mapped ? reinterpret_cast<xcb_map_notify_event_t *>(event)->window : 0;
            std::free(event);
            if (mapped && windowName(c, window) == "Tarnwick") {
                mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        xcb_disconnect(c);
    }
    ~Run() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!home.empty())
            std::filesystem::remove_all(home);
    }
    // User plus system CPU seconds so far.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14 || i == 15)
                ticks += std::stod(field);
            if (i == 15)
                break;
        }
        return ticks / double(::sysconf(_SC_CLK_TCK));
    }
    double residentMB() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stod(line.substr(6)) / 1024.0;
        }
        return -1;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Figures {
    double mappedMs = -1;
    double idleCpuPercent = -1;
    double residentMB = -1;
};

} // namespace

int main(int argc, char **argv) {
    int runs = 5;
    int idle = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--idle") == 0)
            idle = std::max(11, std::atoi(argv[i + 1]));
    }
    const std::string app = OVERBROW_PROGRAM;
    const std::string peer = OVERBROW_PEER_PROGRAM;
    const std::vector<std::pair<std::string, std::vector<std::string>>> programs{
        {app, {"--sample"}}, {peer, {}}};

    // Start-up, one run at a time.
    std::vector<std::vector<double>> mapped(programs.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Run run(programs[p].first, programs[p].second);
            if (run.mappedMs < 0) {
                std::fprintf(stderr, "bench_startup: %s did not map its window\n",
                             programs[p].first.c_str());
                return 1;
            }
            mapped[p].push_back(run.mappedMs);
        }
    }

    // Idling, all runs side by side.
    std::vector<std::unique_ptr<Run>> idling;
    for (int r = 0; r < runs; ++r)
        for (const auto &[program, arguments] : programs)
            idling.push_back(std::make_unique<Run>(program, arguments));
    // Give the start-up's own work time to end before the idle minute starts.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::vector<double> before;
    for (const auto &run : idling)
        before.push_back(run->cpuSeconds());
    std::this_thread::sleep_for(std::chrono::seconds(5)); // 10 s after mapping
    std::vector<std::vector<double>> resident(programs.size());
    for (std::size_t i = 0; i < idling.size(); ++i)
        resident[i % programs.size()].push_back(idling[i]->residentMB());
    std::this_thread::sleep_for(std::chrono::seconds(idle - 5));
    std::vector<std::vector<double>> cpu(programs.size());
    for (std::size_t i = 0; i < idling.size(); ++i)
        cpu[i % programs.size()].push_back(100.0 * (idling[i]->cpuSeconds() - before[i]) / idle);

    std::vector<Figures> figures;
    for (std::size_t p = 0; p < programs.size(); ++p)
        figures.push_back({median(mapped[p]), median(cpu[p]), median(resident[p])});
    std::printf("median of %d runs, sample mode under Xvfb     %12s %20s\n", runs, "overbrow",
                "minimal Qt window");
    std::printf("exec to Work window mapped (ms)              %12.0f %20.0f\n", figures[0].mappedMs,
                figures[1].mappedMs);
    std::printf("CPU over %d s idle, pointer away (%%)         %12.3f %20.3f\n", idle,
                figures[0].idleCpuPercent, figures[1].idleCpuPercent);
    std::printf("resident memory 10 s after mapping (MB)      %12.1f %20.1f\n",
                figures[0].residentMB, figures[1].residentMB);
    std::printf("(CPU time is counted in clock ticks of 1/%ld s: %.3f %% over %d s)\n",
                ::sysconf(_SC_CLK_TCK), 100.0 / double(::sysconf(_SC_CLK_TCK)) / idle, idle);
    return 0;
}
