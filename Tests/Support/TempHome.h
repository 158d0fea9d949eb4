#pragma once

#include "Support/TempDir.h"

#include <QString>

namespace testsupport {

inline constexpr int kHomeVariables = 6;

// Points HOME and the XDG folders (runtime folder included) at a fresh temporary folder for the
// life of the object, so that no test reads or writes the real home folder. The test main installs
// one for every test; a test may make its own to get a second, empty home.
class TempHome {
public:
    TempHome();
    ~TempHome();

    const std::filesystem::path &path() const { return dir_.path(); }
    QString qpath() const { return QString::fromStdString(dir_.path().string()); }

private:
    TempDir dir_;
    QByteArray saved_[kHomeVariables];
};

// The home of the running test (the one the test main installed).
TempHome &currentHome();

} // namespace testsupport
