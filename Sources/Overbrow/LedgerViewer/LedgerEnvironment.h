#pragma once

// Where the companion tool's addresses and credentials come from: the environment and the
// home folder, asked again for every call, so that a token or variable changed while the
// application runs is used by the next call.

#include "Overbrow/Foundation/ChildProcess.h"

#include <QString>

#include <functional>

namespace overbrow {

struct LedgerEnvironment {
    std::function<Environment()> variables;
    std::function<QString()> home;

    // The process's own environment and the user's home folder, read at each call.
    static LedgerEnvironment process();
    // Fixed values (tests, and callers that already hold them).
    static LedgerEnvironment fixed(Environment variables, QString home);

    Environment readVariables() const { return variables ? variables() : Environment(); }
    QString readHome() const { return home ? home() : QString(); }
};

} // namespace overbrow
