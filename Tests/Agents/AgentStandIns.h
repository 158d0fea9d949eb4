#pragma once

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/Printers.h"
#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace agentstest {

// One run recorded by the stand-in tools: the tool's name and its arguments.
struct Call {
    QString tool;
    QStringList args;
    bool operator==(const Call &) const = default;
};

inline void PrintTo(const Call &call, std::ostream *os) {
    testsupport::Fields(os, "Call")("tool", call.tool)("args", call.args);
}

// A fixture with the stand-in tools on a temporary PATH, a home of the test's own, private
// user defaults and a health probe the test answers.
class AgentFixture : public ::testing::Test {
protected:
    AgentFixture();

    // Puts the named stand-ins (tarnwick, claude, codex, grok, pi, opencode) on the PATH.
    void installTools(const QStringList &names);
    // The rules of one stand-in (its JSON rule file).
    void rules(const QString &tool, const QString &json);
    QList<Call> calls() const;
    QList<Call> callsOf(const QString &tool) const;
    void clearCalls();
    bool registered(const QString &harness) const;
    void setRegistered(const QString &harness, bool on);
    // Writes a file under the home folder.
    QString writeHome(const QString &relative, const QByteArray &contents);
    QString homePath(const QString &relative) const;
    void answerConsent(const std::set<overbrow::TarnwickHarnessID> &allowed,
                       const std::set<overbrow::TarnwickHarnessID> &disconnected = {},
                       bool listSessions = false);

    std::unique_ptr<overbrow::TarnwickAgentService>
    makeService(overbrow::TarnwickAgentTimings timings = fastTimings());
    static overbrow::TarnwickAgentTimings fastTimings();

    testsupport::TempDir scratch;
    QString home;
    QString bin;
    QString state;
    std::unique_ptr<overbrow::UserDefaults> defaults;
    overbrow::TarnwickAgentIO io;
    bool viewerUp = true;
    int viewerProbes = 0;
    overbrow::RunnerTimings runner;
};

// Runs the event loop until `done` holds or `limit` passes; true when it held.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 10000) {
    return testsupport::waitUntil(done, limitMs);
}
// Runs the event loop for `ms`: a pause in which what a test checks next must not happen.
void letEventsRun(int ms);

} // namespace agentstest
