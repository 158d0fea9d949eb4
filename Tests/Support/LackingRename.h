#pragma once

// Stands in for a file system without the no-replace rename (some network and FUSE homes): for
// the life of the object the rename fails with the given error number.

#include "Overbrow/Foundation/FileMoves.h"

#include <cerrno>
#include <utility>

namespace testsupport {

class LackingRename {
public:
    explicit LackingRename(int error = EINVAL)
        : saved_(std::exchange(overbrow::FileMoves::noReplaceRename(), &refuse)) {
        error_ = error;
        calls_ = 0;
    }
    ~LackingRename() { overbrow::FileMoves::noReplaceRename() = saved_; }
    LackingRename(const LackingRename &) = delete;
    LackingRename &operator=(const LackingRename &) = delete;

    // How often the rename was tried since the stand-in was put in place.
    int calls() const { return calls_; }

private:
    static int refuse(const char *, const char *) {
        ++calls_;
        errno = error_;
        return -1;
    }
    static inline int error_ = EINVAL;
    static inline int calls_ = 0;
    overbrow::FileMoves::NoReplaceRename saved_;
};

} // namespace testsupport
