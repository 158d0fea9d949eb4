/*
 * Swaps the replaceable functions of Hex (runner, launcher, candidate list) for ones a test
 * controls, and puts the old ones back in destructors. One route stays in process: a runner bound
 * to a FakeHex records the run and answers from that object's fields. The other writes a shell
 * wrapper around a Python script, so that a real process runs. The replaced functions are global,
 * so scoped objects that overlap must be destroyed in reverse order of creation.
 */
#include "HexTestSupport.h"

#include <QFile>

namespace sheettest {

using namespace overbrow;

namespace {

// The run is recorded before the first suspension, so a test sees a command in `runs` while it
// still waits at a gate. `hex` is a plain pointer and must outlive the coroutine.
QCoro::Task<Hex::Result> answer(FakeHex *hex, QString executable, QStringList arguments) {
    QStringList run{executable};
    run += arguments;
    hex->runs << run;
    if (arguments == Hex::statusArguments()) {
        // With two answers, calls 0, 1, 2 get answers 0, 1, 1. The list must not be empty.
        const int n = hex->statusCalls++;
        co_return Hex::Result{
            0, hex->statusAnswers.at(std::min<qsizetype>(n, hex->statusAnswers.size() - 1)),
            QString()};
    }
    if (arguments == Hex::dictationStartArguments()) {
        // The copy keeps the gate alive during the wait. The result is read only afterwards, so a
        // test may set it until the gate opens.
        auto gate = hex->startGate;
        if (!gate->isOpen())
            co_await qCoro(gate.get(), &Gate::opened);
        co_return hex->startResult;
    }
    if (auto gate = hex->otherGate; gate && !gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
    // value(0) yields an empty string when there are no arguments; a name not in the map exits
    // with 0.
    const auto it = hex->statusFor.find(arguments.value(0));
    co_return Hex::Result{it == hex->statusFor.end() ? 0 : it->second, QString(), QString()};
}

QCoro::Task<> opened(FakeHex *hex) {
    ++hex->opens;
    co_return;
}

} // namespace

Hex::Runner FakeHex::runner() {
    return [this](QString executable, QStringList arguments) {
        return answer(this, std::move(executable), std::move(arguments));
    };
}

Hex::Launcher FakeHex::launcher() {
    return [this] { return opened(this); };
}

QString FakeHex::report(bool microphone, bool model, const QString &version) {
    return QStringLiteral(
               R"({"status":"status","app_version":"%1","permissions":{"microphone":"%2","accessibility":"ready","transcription_model":%3}})")
        .arg(version, microphone ? "ready" : "denied", model ? "true" : "false");
}

QString FakeHex::readyReport() {
    return report(true, true);
}

StandInHex::StandInHex(const QString &config)
    : savedCandidates_(Hex::candidates), savedRun_(Hex::run) {
    const QString dir = QString::fromStdString(dir_.path().string());
    QDir().mkpath(dir + QStringLiteral("/state"));
    QDir().mkpath(dir + QStringLiteral("/bin"));
    const QString configPath = dir + QStringLiteral("/hex.json");
    QFile c(configPath);
    c.open(QIODevice::WriteOnly);
    c.write(QStringLiteral(R"({"state":"%1"%2%3})")
                .arg(dir + QStringLiteral("/state"), config.isEmpty() ? "" : ",", config)
                .toUtf8());
    c.close();
    // `exec` puts Python in the place of the shell, so its exit status is what the runner sees.
    path_ = writeScript(dir_.path() / "bin" / "hex",
                        QStringLiteral("HEX_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                            .arg(configPath, QStringLiteral(OVERBROW_PYTHON3),
                                 QString::fromStdString((testsupport::sourceDir() / "Tests" /
                                                         "StandIns" / "hex_standin.py")
                                                            .string())));
    const QString tool = path_;
    Hex::candidates = [tool] { return QStringList{tool}; };
    // Appending before the run starts gives the starting order; runs of other executables pass
    // through unrecorded.
    Hex::run = [tool, runs = runs_, run = savedRun_](QString executable, QStringList arguments) {
        if (executable == tool)
            runs->append(arguments);
        return run(std::move(executable), std::move(arguments));
    };
}

StandInHex::~StandInHex() {
    Hex::candidates = savedCandidates_;
    Hex::run = savedRun_;
}

// An empty function leaves that global as it is, yet all three are saved and restored, so a test
// may also assign them itself meanwhile.
ScopedHex::ScopedHex(Hex::Runner run, Hex::Launcher open, std::function<QStringList()> candidates)
    : run_(Hex::run), open_(Hex::openInBackground), candidates_(Hex::candidates) {
    if (run)
        Hex::run = std::move(run);
    if (open)
        Hex::openInBackground = std::move(open);
    if (candidates)
        Hex::candidates = std::move(candidates);
}

ScopedHex::~ScopedHex() {
    Hex::run = run_;
    Hex::openInBackground = open_;
    Hex::candidates = candidates_;
}

QString writeScript(const std::filesystem::path &path, const QString &body) {
    const QString file = QString::fromStdString(path.string());
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(("#!/bin/sh\n" + body).toUtf8());
    f.close();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
}

} // namespace sheettest
