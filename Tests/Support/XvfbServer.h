#pragma once

// An X server of a test's own: Xvfb on a display number it chooses itself, so that tests
// running at the same time never share one. It is ready once it has written that number.

#include <string>
#include <sys/types.h>

namespace testsupport {

class XvfbServer {
public:
    // Extra arguments follow the display options (for instance "-extension", "NAME").
    explicit XvfbServer(std::initializer_list<const char *> extra = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Empty when Xvfb is missing or did not start.
    const std::string &display() const { return display_; }
    bool running() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
