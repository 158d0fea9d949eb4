#pragma once

#include <QStringList>

namespace overbrow {

// What the command line and the environment choose for one launch.
struct LaunchOptions {
    bool sample = false;

    // `--sample` anywhere in the arguments, or TARNWICK_SAMPLE set to "1".
    static LaunchOptions from(const QStringList& arguments, const QByteArray& sampleVariable);
    static LaunchOptions fromProcess(const QStringList& arguments);
};

} // namespace overbrow
