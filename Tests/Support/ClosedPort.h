#pragma once

// A loopback port of the test's own on which every connection is refused: bound, never
// listening, and held for as long as the object lives, so no other program can take it and
// answer in its place (as one could on a port that was merely free a moment ago).

#include <QUrl>

namespace testsupport {

class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // 0 when no port could be bound.
    int port() const { return port_; }
    // "http://127.0.0.1:<port>".
    QUrl url() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace testsupport
