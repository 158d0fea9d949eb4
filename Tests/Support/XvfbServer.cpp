#include "Support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace testsupport {

XvfbServer::XvfbServer(std::initializer_list<const char *> extra) {
    const char *program = "/usr/bin/Xvfb";
    if (::access(program, X_OK) != 0)
        return;
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<char *> args{const_cast<char *>(program),    const_cast<char *>("-displayfd"),
                             const_cast<char *>(fd.c_str()), const_cast<char *>("-nolisten"),
                             const_cast<char *>("tcp"),      const_cast<char *>("-screen"),
                             const_cast<char *>("0"),        const_cast<char *>("1280x800x24")};
    for (const char *arg : extra)
        args.push_back(const_cast<char *>(arg));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server ends with the test, even with one that crashed or was killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execv(program, args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it accepts clients; the poll's limit only
    // keeps a server that never starts from hanging the test.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&wait, 1, 60000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    ::close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace testsupport
