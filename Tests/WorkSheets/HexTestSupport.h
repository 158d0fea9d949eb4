#pragma once

// Hex for the tests: the stand-in `hex` reached through the candidate list (never installed
// anywhere the application would look on its own), and an in-process Hex whose answers a test
// scripts command by command.

#include "SheetTestSupport.h"

#include "Overbrow/Work/Sheets/Hex.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace sheettest {

// The stand-in as the only candidate for the life of the object; Hex's runner and launcher
// are the application's own meanwhile, the runner watched so that the runs of the stand-in are
// known in the order they were started.
class StandInHex {
public:
    // `config`: members added to the stand-in's configuration (a JSON object text without
    // braces, or empty).
    explicit StandInHex(const QString &config = QString());
    ~StandInHex();
    QString path() const { return path_; }
    // The arguments of each run of the stand-in, in the order the runs were started. (The
    // stand-in's own log is in the order the runs got going, which a busy machine shuffles.)
    QList<QStringList> runs() const { return *runs_; }

private:
    testsupport::TempDir dir_;
    QString path_;
    std::shared_ptr<QList<QStringList>> runs_ = std::make_shared<QList<QStringList>>();
    std::function<QStringList()> savedCandidates_;
    overbrow::Hex::Runner savedRun_;
};

// A Hex that answers from a script: status reports call by call (the last repeats), a start
// command that ends when its gate opens, and every command recorded.
struct FakeHex {
    QList<QString> statusAnswers{readyReport()};
    std::shared_ptr<Gate> startGate = std::make_shared<Gate>();
    overbrow::Hex::Result startResult{0, QStringLiteral("hello world"), QString()};
    std::map<QString, int> statusFor; // exit status by the first argument, for other tools
    // When set, commands other than status and start wait for it ("mcp get" included).
    std::shared_ptr<Gate> otherGate;
    QList<QStringList> runs;
    int statusCalls = 0;
    int opens = 0;

    overbrow::Hex::Runner runner();
    overbrow::Hex::Launcher launcher();
    static QString readyReport();
    static QString report(bool microphone, bool model, const QString &version = "1.4");
};

// Replaces Hex's global runner and launcher for the life of the object.
class ScopedHex {
public:
    ScopedHex(overbrow::Hex::Runner run, overbrow::Hex::Launcher open,
              std::function<QStringList()> candidates);
    ~ScopedHex();

private:
    overbrow::Hex::Runner run_;
    overbrow::Hex::Launcher open_;
    std::function<QStringList()> candidates_;
};

// An executable file with this shell script at `path`.
QString writeScript(const std::filesystem::path &path, const QString &body);

} // namespace sheettest
