/*
 * Checks three layers from the bottom up: finding and running the tool and reading its status
 * report, the phases of WorkDictation, and the WorkMicButton on top. The client tests use real
 * files and processes; the others use a FakeHex, whose start gate holds the recording command open
 * so that the phases in between can be looked at. Work is started with detach() and followed with
 * waitUntil(). Words can arrive only once the start gate is open, because they are the output of
 * the start command.
 */
#include "HexTestSupport.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/Sheets/Hex.h"
#include "Overbrow/Work/Sheets/WorkDictation.h"
#include "Overbrow/Work/Sheets/WorkMicButton.h"
#include "Support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;

namespace {
using Kind = WorkDictation::Phase::Kind;
}

// ---- The client

TEST(HexClient, FindsTheToolAtItsFixedPlacesOnly) {
    const QStringList standard = Hex::standardCandidates("/home/ada");
    EXPECT_EQ(standard, (QStringList{"/Applications/Hex.app/Contents/MacOS/hex",
                                     "/home/ada/Applications/Hex.app/Contents/MacOS/hex",
                                     "/opt/homebrew/bin/hex", "/home/ada/.local/bin/hex"}));
    testsupport::TempDir dir;
    const QString first = writeScript(dir / "a-hex", "exit 0\n");
    const QString later = writeScript(dir / "b-hex", "exit 0\n");
    const QString plain = QString::fromStdString(dir.write("c-hex", "not runnable").string());
    // The two empty functions leave runner and launcher alone, so only the candidate list changes.
    // The non-executable file comes first to show that the search goes on past it, and `later` is
    // there to be found once `first` is removed.
    ScopedHex scoped({}, {}, [&] { return QStringList{plain, first, later}; });
    EXPECT_EQ(Hex::toolPath(), first) << "a file that is not executable is skipped";
    // Looked up again at every use.
    QFile::remove(first);
    EXPECT_EQ(Hex::toolPath(), later);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path().string()));
    // Assigned directly, over the list `scoped` put in. Its destructor still restores the list
    // saved at construction, so this does not leak into other tests.
    Hex::candidates = [] { return Hex::standardCandidates(testsupport::currentHome().qpath()); };
    EXPECT_EQ(Hex::toolPath(), std::nullopt) << "never on PATH";
    // The check above is an EXPECT, which does not leave the test on failure, so this line is
    // still reached and later tests get their PATH back.
    qputenv("PATH", path);
}

TEST(HexClient, ReadsTheStatusReport) {
    const QString ready = FakeHex::readyReport();
    EXPECT_EQ(Hex::State::fromJSON(ready), (Hex::State{"1.4", true, true, true}));
    struct Case {
        QString text;
        std::optional<Hex::State> state;
    };
    // Two kinds of bad input are told apart. A wrong type in a single value costs only that value:
    // a model of "ready" reads as false, and a version of 14 as an empty string. A wrong status
    // word, permissions that are absent or not an object, or text ahead of the JSON leaves no
    // state at all.
    const Case cases[] = {
        {QString(ready).replace("\"transcription_model\":true",
                                "\"transcription_model\":\"ready\""),
         Hex::State{"1.4", true, true, false}},
        {QString(ready).replace("\"1.4\"", "14"), Hex::State{"", true, true, true}},
        {QString(ready).replace("\"status\":\"status\"", "\"status\":\"ok\""), std::nullopt},
        {R"({"status":"status"})", std::nullopt},
        {R"({"status":"status","permissions":["microphone"]})", std::nullopt},
        {"Hex 1.4\n" + ready, std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Hex::State::fromJSON(c.text), c.state) << c.text.toStdString();
}

TEST(HexClient, RunsTheToolAndFoldsFailuresIntoTheResult) {
    // A runner that waited for the exit before reading standard error would hang here, since the
    // tool would block on the full pipe and never get to exit.
    StandInHex hex(QStringLiteral(R"("stderrBytes": 300000)"));
    const Hex::Result status = QCoro::waitFor(Hex::processRun(hex.path(), Hex::statusArguments()));
    EXPECT_EQ(status.status, 0) << "more on standard error than a pipe holds still completes";
    EXPECT_EQ(Hex::State::fromJSON(status.output)->version, "1.4");
    EXPECT_EQ(status.error.size(), 300000);

    testsupport::TempDir dir;
    // The octal escapes are written by the shell's printf as bytes 0xFF and 0xFE, which cannot
    // occur in UTF-8. Each stream is then dropped whole: the result has an empty output, not "ok",
    // while the exit status 0 is kept.
    const QString bytes = writeScript(dir / "bytes", "printf 'ok\\377'; printf 'bad\\376' >&2\n");
    const Hex::Result notText = QCoro::waitFor(Hex::processRun(bytes, {}));
    EXPECT_EQ(notText, (Hex::Result{0, QString(), QString()}));
    // Created and removed again, so the path surely names nothing. A run that cannot start comes
    // back as status -1 with empty texts, not as an exception.
    const QString gone = writeScript(dir / "gone", "exit 0\n");
    QFile::remove(gone);
    EXPECT_EQ(QCoro::waitFor(Hex::processRun(gone, {})), (Hex::Result{-1, QString(), QString()}));
}

// A process the tool leaves behind keeps both pipes open for a minute; the run still ends
// shortly after the tool itself, with what the tool wrote.
TEST(HexClient, StopsReadingOnceTheToolHasExited) {
    StandInHex hex(QStringLiteral(R"("leaveChild": true)"));
    bool finished = false;
    Hex::Result result;
    // The closure has a name because a coroutine lambda reaches its captures through the closure
    // object, which must exist until the coroutine has finished. A temporary would be gone after
    // the first suspension.
    auto task = [&]() -> QCoro::Task<> {
        const QString tool = hex.path();
        const QStringList arguments = Hex::statusArguments();
        result = co_await Hex::processRun(tool, arguments);
        finished = true;
    };
    detach(task());
    // The limit of 30 seconds is below the minute for which the child holds the pipes, so a run
    // that read on to the end of the streams would fail here.
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(Hex::State::fromJSON(result.output));
}

// ---- Dictation

TEST(WorkDictation, ExplanationsAndAppending) {
    // Each entry is the tool's standard error, whether Hex still runs, and the text expected. The
    // last line that is not blank counts, without its "hex: " prefix: from "warning: slow
    // disk\nhex: microphone busy\n\n" remains "microphone busy". If nothing remains, the general
    // sentence is used. When Hex no longer runs, its error text is ignored.
    const std::tuple<const char *, bool, const char *> explanations[] = {
        {"warning: slow disk\nhex: microphone busy\n\n", true, "Hex said: microphone busy"},
        {"hex: ", true, "Hex couldn’t record. Try again."},
        {"", true, "Hex couldn’t record. Try again."},
        {"one\r\ntwo\r\n", true, "Hex said: two"},
        {"hex: microphone busy", false,
         "Hex closed while recording, so nothing was captured. It may have quit or updated. Try "
         "again."},
    };
    for (const auto &[error, running, text] : explanations)
        EXPECT_EQ(WorkDictation::explanation(QString::fromUtf8(error), running),
                  QString::fromUtf8(text));
    // The new words come first and the present text second. Trailing white space of the text gives
    // way to one space, so the newline after "parser" does not survive; a blank text adds nothing,
    // not even the space.
    EXPECT_EQ(WorkDictation::appending("and add a test", "Fix the parser\n"),
              "Fix the parser and add a test");
    EXPECT_EQ(WorkDictation::appending("and add a test", "   "), "and add a test");
    EXPECT_EQ(WorkDictation::appending("and add a test", ""), "and add a test");
}

// The dictations made here keep pointers to `fake` and to the fixture. They are locals of the test
// bodies, so they are gone before the members they use.
class WorkDictationTest : public ::testing::Test {
protected:
    std::unique_ptr<WorkDictation> make() {
        auto d = std::make_unique<WorkDictation>(
            fake.runner(), [this]() -> std::optional<QString> { return tool; }, fake.launcher());
        // A short interval, so that tests which go through all 24 polls end quickly.
        d->setPollInterval(std::chrono::milliseconds(1));
        return d;
    }
    QStringList commands() const {
        QStringList out;
        // mid(1) drops the executable: "/fake/hex", "status", "--json" becomes "status --json".
        for (const QStringList &run : fake.runs)
            out << run.mid(1).join(' ');
        return out;
    }
    FakeHex fake;
    // Read through the lambda at each lookup, so a test can take the tool away in the middle of a
    // recording by resetting it.
    std::optional<QString> tool = QStringLiteral("/fake/hex");
};

TEST_F(WorkDictationTest, ReadyHexRecordsAndDeliversTheTrimmedWords) {
    auto dictation = make();
    fake.startResult.output = "\n  hello world \n";
    QStringList delivered;
    detach(dictation->start([&](const QString &words) {
        EXPECT_EQ(dictation->phase().kind(), Kind::idle) << "delivered after the phase returned";
        delivered << words;
    }));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::recording; }));
    EXPECT_EQ(fake.opens, 0) << "Hex answered, so it is not opened";
    // The stop command returns at once in the fake, but the words belong to the start command,
    // which still waits at its gate. That is why the phase stays at transcribing until the gate
    // opens.
    detach(dictation->stop());
    EXPECT_EQ(dictation->phase().kind(), Kind::transcribing);
    fake.startGate->open();
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered, QStringList{"hello world"});
    EXPECT_EQ(commands(),
              (QStringList{"status --json", "dictation start --print", "dictation stop --print"}));
}

TEST_F(WorkDictationTest, OpensHexAndPollsItTwentyFourTimes) {
    // Answers on the 24th poll: still records.
    fake.statusAnswers = QList<QString>(24, QStringLiteral("not running"))
                         << FakeHex::readyReport();
    auto dictation = make();
    detach(dictation->start({}));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::recording; }));
    EXPECT_EQ(fake.opens, 1);
    // One check before Hex is opened, then 24 polls. The check takes answer 0 and the polls take
    // answers 1 to 24, the last of which is the ready report.
    EXPECT_EQ(fake.statusCalls, 25);

    // Never answers: the attempt fails after the 24th poll.
    FakeHex silent;
    // The only answer repeats for each call, so no poll ever succeeds. A FakeHex of its own keeps
    // the counts of the first half out of this one.
    silent.statusAnswers = {QStringLiteral("")};
    WorkDictation other(
        silent.runner(), [] { return std::optional<QString>("/fake/hex"); }, silent.launcher());
    other.setPollInterval(std::chrono::milliseconds(1));
    detach(other.start({}));
    ASSERT_TRUE(waitUntil([&] { return other.phase().kind() == Kind::failed; }));
    EXPECT_EQ(other.phase().text(),
              "Hex didn’t open. Open it once, finish its setup, then try again.");
    EXPECT_EQ(silent.statusCalls, 25);
}

TEST_F(WorkDictationTest, ReadinessAndRecordingFailures) {
    struct Case {
        QString report;
        Hex::Result start;
        QList<QString> statusAfter;
        QString text;
    };
    // The first two cases fail on the report alone, so their start results are left empty. Silence
    // shows in two ways, blank output with status 0 or exit status 4, and both give the same text.
    const Case cases[] = {
        {FakeHex::report(false, true),
         {},
         {},
         "Hex needs microphone access. Allow it in system settings, then try again."},
        {FakeHex::report(true, false),
         {},
         {},
         "Hex is still getting its speech model. Try again in a moment."},
        {FakeHex::readyReport(), {0, "  \n", ""}, {}, "No speech was heard."},
        {FakeHex::readyReport(), {4, "", ""}, {}, "No speech was heard."},
        {FakeHex::readyReport(),
         {1, "", "warning: slow disk\nhex: microphone busy\n"},
         {FakeHex::readyReport()},
         "Hex said: microphone busy"},
        {FakeHex::readyReport(),
         {-1, "", ""},
         {QStringLiteral("gone")},
         "Hex closed while recording, so nothing was captured. It may have quit or updated. "
         "Try again."},
    };
    for (const Case &c : cases) {
        FakeHex hex;
        // Call 0 gets the report and call 1, made after a failed recording, gets `statusAfter`. A
        // ready report there means Hex still runs, so its own error is quoted; "gone" is no
        // report, so Hex counts as closed.
        hex.statusAnswers = QList<QString>{c.report} + c.statusAfter;
        hex.startResult = c.start;
        // Opened beforehand, so the start command ends without waiting and the recording phase
        // need not be observed.
        hex.startGate->open();
        WorkDictation dictation(
            hex.runner(), [] { return std::optional<QString>("/h"); }, hex.launcher());
        bool delivered = false;
        detach(dictation.start([&](const QString &) { delivered = true; }));
        ASSERT_TRUE(waitUntil([&] { return dictation.phase().kind() == Kind::failed; }));
        EXPECT_EQ(dictation.phase().text(), c.text);
        EXPECT_FALSE(delivered);
    }
}

TEST_F(WorkDictationTest, CancelTurnsTheOldAttemptsResultsIntoNothing) {
    // Both attempts draw on this one list, and the ready report repeats at its end. An old attempt
    // that went on polling would therefore find Hex ready too, and must still not start a
    // recording.
    fake.statusAnswers = {QStringLiteral("not yet"), QStringLiteral("not yet"),
                          FakeHex::readyReport()};
    auto dictation = make();
    // Long enough that the cancel and the second start below happen while the first attempt is
    // waiting between polls.
    dictation->setPollInterval(std::chrono::milliseconds(30));
    QStringList delivered;
    detach(dictation->start([&](const QString &w) { delivered << "old " + w; }));
    ASSERT_EQ(dictation->phase().kind(), Kind::starting);
    detach(dictation->cancel());
    EXPECT_EQ(dictation->phase().kind(), Kind::idle) << "at once";
    EXPECT_EQ(commands().last(), "dictation cancel");
    // A new attempt while the old one still polls.
    detach(dictation->start([&](const QString &w) { delivered << "new " + w; }));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::recording; }));
    // Only one recording starts, and only the new attempt's words arrive.
    fake.startGate->open();
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty(); }));
    // Gives words of the old attempt a chance to arrive wrongly before the list is compared.
    settle();
    EXPECT_EQ(delivered, QStringList{"new hello world"});
    EXPECT_EQ(commands().count("dictation start --print"), 1);
    // Cancel in idle or failed only clears: no command runs.
    const qsizetype before = fake.runs.size();
    detach(dictation->cancel());
    EXPECT_EQ(fake.runs.size(), before);
}

TEST_F(WorkDictationTest, StopWithoutTheToolKeepsRecording) {
    auto dictation = make();
    detach(dictation->start({}));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::recording; }));
    // The tool is looked up again at stop. With none there is no way to send the command, so the
    // phase must not move on to transcribing; cancel below still returns to idle.
    tool.reset();
    detach(dictation->stop());
    EXPECT_EQ(dictation->phase().kind(), Kind::recording);
    detach(dictation->cancel());
    EXPECT_EQ(dictation->phase().kind(), Kind::idle);
    // Without a tool at Speak, nothing happens at all.
    const qsizetype before = fake.runs.size();
    detach(dictation->start({}));
    EXPECT_EQ(dictation->phase().kind(), Kind::idle);
    EXPECT_EQ(fake.runs.size(), before);
}

// ---- The control

TEST(WorkMicButton, ShowsThePhaseAndAppendsTheWordsToItsText) {
    FakeHex fake;
    std::optional<QString> tool = QStringLiteral("/fake/hex");
    QString text = QStringLiteral("Fix the parser\n");
    // The button takes ownership below; the plain pointer is kept only to watch the phase and is
    // valid as long as `mic` is.
    auto *dictation = new WorkDictation(
        fake.runner(), [&]() -> std::optional<QString> { return tool; }, fake.launcher());
    auto mic =
        std::make_unique<WorkMicButton>([&] { return text; }, [&](const QString &t) { text = t; },
                                        std::unique_ptr<WorkDictation>(dictation));
    mic->show();
    settle();
    EXPECT_EQ(shownTexts(mic.get()), QStringList{"◉  Speak"});
    fake.startResult.output = "and add a test";
    ASSERT_TRUE(click(mic.get(), "◉  Speak"));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::recording; }));
    settle();
    EXPECT_EQ(shownTexts(mic.get()), (QStringList{"Listening…", "■  Stop", "Cancel"}));
    saveShot(mic.get(), "mic-recording");
    ASSERT_TRUE(click(mic.get(), "■  Stop"));
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::transcribing; }));
    settle();
    EXPECT_EQ(shownTexts(mic.get()), QStringList{"Writing it down…"});
    fake.startGate->open();
    // No settle() follows, so the words must already be in the text when the idle phase is seen.
    ASSERT_TRUE(waitUntil([&] { return dictation->phase().kind() == Kind::idle; }));
    EXPECT_EQ(text, "Fix the parser and add a test");

    // Without Hex the control offers it instead.
    tool.reset();
    // Hiding and showing gives the control an occasion to notice that the tool is gone.
    mic->hide();
    mic->show();
    settle();
    EXPECT_EQ(shownTexts(mic.get()), QStringList{"◉  Get Hex to speak ↗"});
}

TEST(WorkMicButton, ClosingWhileTranscribingDiscardsTheWords) {
    FakeHex fake;
    QString text = QStringLiteral("Keep this");
    auto *dictation = new WorkDictation(
        fake.runner(), [] { return std::optional<QString>("/fake/hex"); }, fake.launcher());
    auto mic =
        std::make_unique<WorkMicButton>([&] { return text; }, [&](const QString &t) { text = t; },
                                        std::unique_ptr<WorkDictation>(dictation));
    QPointer<WorkDictation> alive(dictation);
    // Started directly with a callback that overwrites the text, so words delivered late would
    // show in the last check.
    detach(dictation->start([&](const QString &w) { text = w; }));
    ASSERT_TRUE(waitUntil([&] { return alive->phase().kind() == Kind::recording; }));
    detach(dictation->stop());
    // Destroying the button destroys the dictation it owns, which must send the cancel command on
    // its way out. The start command is still suspended in `fake`; opening the gate afterwards
    // resumes it with no dictation left to receive the words.
    mic.reset();
    EXPECT_EQ(fake.runs.last().mid(1), Hex::dictationCancelArguments());
    fake.startGate->open();
    settle();
    EXPECT_EQ(text, "Keep this");
}
