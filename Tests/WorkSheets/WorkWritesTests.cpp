#include "SheetTestSupport.h"

#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
namespace TA = overbrow::TarnwickActions;

namespace {

// Takes the arguments by value so that the coroutine owns them. The default result it returns
// counts as success.
QCoro::Task<WorkWriteResult> record(QList<QStringList> *seen, QStringList arguments) {
    seen->push_back(std::move(arguments));
    co_return WorkWriteResult{};
}

// Replaces run alone, so building the arguments and checking identifiers still happen as usual.
// The list behind seen must outlive the returned writes.
WorkWrites recording(QList<QStringList> *seen) {
    WorkWrites writes;
    writes.run = [seen](QStringList arguments) { return record(seen, std::move(arguments)); };
    return writes;
}

} // namespace

TEST(WorkWrites, ArgumentListsOfTheFourWrites) {
    using L = QStringList;
    struct Case {
        QStringList arguments;
        QStringList expected;
    };
    // An empty reason or description and a missing assignee leave out their options altogether.
    // Each value is one list element, so a title with quotes and spaces or a two-line description
    // needs no quoting.
    const Case cases[] = {
        {WorkWrites::acceptDecisionArguments("d1", ""), L{"accept-decision", "d1"}},
        {WorkWrites::acceptDecisionArguments("d1", "Cheaper"),
         L{"accept-decision", "d1", "--reason", "Cheaper"}},
        {WorkWrites::createTaskArguments("ws_1", "Fix login", "", std::nullopt),
         L{"create-task", "--workspace", "ws_1", "--title", "Fix login"}},
        // The description comes before the assignee; the assignee type follows its id.
        {WorkWrites::createTaskArguments("ws_1", "Fix login", "Fix login\nSee the log",
                                         QStringLiteral("a2")),
         L{"create-task", "--workspace", "ws_1", "--title", "Fix login", "--description",
           "Fix login\nSee the log", "--assignee-id", "a2", "--assignee-type", "agent"}},
        {WorkWrites::setTaskStatusArguments("t-42", "in_progress"),
         L{"update-task", "t-42", "--status", "in_progress"}},
        {WorkWrites::addFileSourceArguments("ws_1", "Design \"v2\" notes", "/tmp/my notes.md"),
         L{"add-artifact", "--workspace", "ws_1", "--type", "file", "--title",
           "Design \"v2\" notes", "--uri", "/tmp/my notes.md"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.arguments, c.expected);
}

// An identifier from the workspace that could pass for an option, or for two arguments, never
// reaches the tool.
TEST(WorkWrites, IdentifiersAreCheckedBeforeTheRun) {
    for (const char *good : {"d1", "ws_1", "t-42", "dec_01HX:3", "Ä1"})
        EXPECT_TRUE(WorkWrites::isIdentifier(QString::fromUtf8(good))) << good;
    // An underscore may stand inside, as in ws_1, but not first, as in _x; the same goes for the
    // hyphen in t-42 and -d1.
    for (const char *bad : {"", "-d1", "--status", "d 1", "d1\n", "\td1", "_x", "d1\x01"})
        EXPECT_FALSE(WorkWrites::isIdentifier(QString::fromUtf8(bad))) << bad;

    QList<QStringList> seen;
    const WorkWrites writes = recording(&seen);
    const WorkWriteError refused = WorkFailure::UnsafeIdentifier{"--status"};
    EXPECT_EQ(QCoro::waitFor(writes.acceptDecision("--status", "")).error(), refused);
    EXPECT_EQ(QCoro::waitFor(writes.setTaskStatus("--status", "completed")).error(), refused);
    EXPECT_EQ(QCoro::waitFor(writes.addFileSource("--status", "T", "/tmp/x")).error(), refused);
    EXPECT_EQ(
        QCoro::waitFor(writes.createTask("ws_1", "T", "", QStringLiteral("--status"))).error(),
        refused);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(QCoro::waitFor(writes.createTask("ws_1", "-T", "", QStringLiteral("a2"))));
    ASSERT_EQ(seen.size(), 1) << "titles are values, not identifiers";
}

// The default runner against the stand-in tool: what reaches the tool, and how each way it
// can end becomes the dialog's outcome.
TEST(WorkWrites, OutcomesOfTheToolRuns) {
    // Each subcommand gets its exit code and output here. Neither exit code settles the outcome
    // alone: 0 with plain text is unknown, and 1 is failed for the closed task but unknown for the
    // refused connection.
    StandInTool tool(QStringLiteral(R"({
        "accept-decision": {"exit": 0, "stdout": "{\"ok\":true}\n"},
        "update-task": {"exit": 1, "stderr": "{\"error\":{\"message\":\"Task is closed. Run `tarnwick task show` for details.\"}}\n"},
        "add-artifact": {"exit": 0, "stdout": "Saved, probably.\n"},
        "create-task": {"exit": 1, "stderr": "{\"error\":{\"message\":\"connection refused by the service\"}}"}
    })"));
    const WorkWrites writes;
    auto phaseOf = [](QCoro::Task<WorkWriteResult> task) {
        const WorkWriteResult r = QCoro::waitFor(std::move(task));
        return r ? WorkActionPhase::done() : WorkFailure::phase(r.error());
    };
    EXPECT_EQ(phaseOf(writes.acceptDecision("d1", "")), WorkActionPhase::done());
    // The sentence that tells the reader to run a command is dropped from the tool's message.
    EXPECT_EQ(phaseOf(writes.setTaskStatus("t1", "completed")),
              WorkActionPhase::failed("Task is closed."));
    EXPECT_EQ(phaseOf(writes.addFileSource("ws_1", "My \"notes\"", "/tmp/a b.md")),
              WorkActionPhase::unknown(WorkFailure::unconfirmedText()))
        << "output that is not JSON may hide a success";
    EXPECT_EQ(phaseOf(writes.createTask("ws_1", "T", "", std::nullopt)),
              WorkActionPhase::unknown(WorkFailure::unconfirmedText()));
    // Runs are listed in call order, so 0 is acceptDecision and 2 is addFileSource. The runner
    // puts --output json in front of the built list.
    const QList<QStringList> runs = tool.runs();
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0], (QStringList{"--output", "json", "accept-decision", "d1"}));
    EXPECT_EQ(runs[2],
              (QStringList{"--output", "json", "add-artifact", "--workspace", "ws_1", "--type",
                           "file", "--title", "My \"notes\"", "--uri", "/tmp/a b.md"}));
}

TEST(WorkWrites, MissingToolIsAFailureThatSaysSo) {
    testsupport::TempDir empty;
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty.path().string()));
    const WorkWriteResult r = QCoro::waitFor(WorkWrites{}.acceptDecision("d1", ""));
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // later tests with the changed PATH.
    qputenv("PATH", saved);
    ASSERT_FALSE(r);
    EXPECT_EQ(WorkFailure::phase(r.error()),
              WorkActionPhase::failed(
                  QStringLiteral("Tarnwick isn\u2019t installed on this computer, so nothing was "
                                 "changed.")));
}

namespace {
// Owns its copies of writes and ended, because the write goes on after the draft has stopped
// waiting for it. The count goes up only once the write's result has come back.
QCoro::Task<WorkWriteResult> counted(WorkWrites writes, std::shared_ptr<int> ended) {
    const QString id = QStringLiteral("t1");
    const QString status = QStringLiteral("completed");
    WorkWriteResult r = co_await writes.setTaskStatus(id, status);
    ++*ended;
    co_return r;
}
} // namespace

TEST(WorkWrites, AToolThatHangsPastTheDeadlineLeavesTheOutcomeUnknown) {
    StandInTool tool(QStringLiteral(
        R"({"update-task": {"exit": 0, "stdout": "{}", "hangUntil": "%RELEASE%"}})"));
    WorkSheetDraft draft(false, std::nullopt);
    draft.setDeadline(0.3);
    auto refresh = std::make_shared<Gate>();
    auto ended = std::make_shared<int>(0);
    ASSERT_TRUE(draft.perform(
        "Login timeout", false, [ended] { return counted(WorkWrites{}, ended); },
        gatedRefresh(refresh)));
    ASSERT_TRUE(waitUntil([&] { return !draft.phase().isPending(); }));
    EXPECT_EQ(draft.phase(), WorkActionPhase::unknown(WorkFailure::unconfirmedText()));
    // The tool then answers with a success: the outcome stays, and nothing refreshes.
    tool.release();
    // Waits on the count, as the phase was settled at the deadline and no longer tells when the
    // answer has come. Without this wait the checks below could pass too early.
    ASSERT_TRUE(waitUntil([&] { return *ended == 1; }));
    EXPECT_EQ(draft.phase(), WorkActionPhase::unknown(WorkFailure::unconfirmedText()));
    EXPECT_EQ(refresh->started, 0);
}
