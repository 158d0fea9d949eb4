#include "WorkspaceTestSupport.h"

#include "Overbrow/Workspace/TarnwickActions.h"
#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace overbrow;
namespace TA = overbrow::TarnwickActions;

namespace {

using workspacetest::ScopedPath;

// A stand-in tool on PATH (and nothing else), with its argument log.
struct InstalledTool {
    explicit InstalledTool(const QByteArray &responses = "{}")
        : log(QString::fromStdString((dir / "args.jsonl").string())),
          path(workspacetest::installTarnwick(
              dir / "bin", QStringLiteral(R"({"version":"1.0.0","log":"%1","responses":%2})")
                               .arg(log, QString::fromUtf8(responses))
                               .toUtf8())),
          scoped(QString::fromStdString((dir / "bin").string())) {}

    QStringList arguments() const {
        QFile f(log);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    testsupport::TempDir dir;
    QString log;
    QString path;
    ScopedPath scoped;
};

TA::ActionError actionErrorOf(const std::expected<TA::Result, TA::RunError> &r) {
    EXPECT_FALSE(r);
    if (r)
        return TA::ActionError::invalidResult();
    EXPECT_TRUE(std::holds_alternative<TA::ActionError>(r.error()));
    return std::get<TA::ActionError>(r.error());
}

} // namespace

TEST(ToolRun, RunsTheToolWithExactlyTheArgumentsAndReadsItsResult) {
    InstalledTool tool;
    const auto link = QCoro::waitFor(TA::createInvitationLink("ws_1"));
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, "https://tarnwick.example/join#invite-ws_1");
    // Each run asks for the version first, then runs the verb once, with no shell between.
    EXPECT_EQ(tool.arguments(),
              (QStringList{R"(["--version"])",
                           R"(["invite-teammate", "ws_1", "--no-connect", "--output", "json"])"}));
    // Text that a shell would act on reaches the tool as it stands; the link it then prints
    // is no web address, so there is no link.
    const auto odd = QCoro::waitFor(TA::createInvitationLink("ws 1; rm -rf ~ $(id)"));
    ASSERT_FALSE(odd);
    EXPECT_EQ(TA::localizedDescription(odd.error()),
              TA::ActionError::invalidResult().errorDescription());
    EXPECT_EQ(
        tool.arguments().last(),
        R"J(["invite-teammate", "ws 1; rm -rf ~ $(id)", "--no-connect", "--output", "json"])J");

    const auto created = QCoro::waitFor(TA::run({"create-workspace", "Team"}));
    ASSERT_TRUE(created);
    EXPECT_EQ(TA::workspaceIdentifier(*created), QString("ws_created"));
    EXPECT_EQ(QCoro::waitFor(TA::reportedVersion()), QString("1.0.0"));
}

TEST(ToolRun, FailuresBecomeActionErrors) {
    InstalledTool tool(R"({
        "fails": {"exit": 3, "stderr": "{\"error\":{\"message\":\"Workspace is full.\"}}\n"},
        "quiet": {"exit": 1, "stderr": "  \n", "stdout": "{\"error\":{\"message\":\"From stdout.\"}}"},
        "plain": {"exit": 0, "stdout": "done\n"},
        "create-workspace": {"exit": 1, "stderr": "{\"error\":{\"message\":\"Half done.\",\"details\":{\"nextAction\":\"retry_hosted_create\"}}}"},
        "publish": {"exit": 1, "stderr": "{\"error\":{\"message\":\"Half done.\",\"details\":{\"nextAction\":\"retry_hosted_create\"}}}"},
        "garbled": {"exit": 1, "stderrHex": "fffe0a", "stdout": "{\"error\":{\"message\":\"From stdout.\"}}"},
        "garbledResult": {"exit": 0, "stdout": "{\"ok\":true}\n", "stdoutHex": "ff0a"}
    })");
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"fails"}))),
              TA::ActionError::failed("Workspace is full."));
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"quiet"}))),
              TA::ActionError::failed("From stdout."));
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"plain"}))), TA::ActionError::invalidResult());
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"create-workspace", "x"}))).kind(),
              TA::ActionError::Kind::mayHaveCreated);
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"publish"}))).kind(),
              TA::ActionError::Kind::failed);
    // Error output that is not UTF-8 counts as empty, so the standard output is worded; a
    // result that is not UTF-8 is no result, whatever object a line of it holds.
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"garbled"}))),
              TA::ActionError::failed("From stdout."));
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"garbledResult"}))),
              TA::ActionError::invalidResult());
    // The tool's own words about its command line never reach the user.
    const TA::ActionError unknown = actionErrorOf(QCoro::waitFor(TA::run({"frobnicate"})));
    EXPECT_EQ(unknown.kind(), TA::ActionError::Kind::failed);
    EXPECT_FALSE(unknown.message().contains("tarnwick --help"));
}

TEST(ToolRun, MissingOrUnstartableTool) {
    testsupport::TempDir empty;
    ScopedPath path(QString::fromStdString(empty.path().string()));
    EXPECT_EQ(actionErrorOf(QCoro::waitFor(TA::run({"up"}))), TA::ActionError::missingCLI());
    EXPECT_EQ(QCoro::waitFor(TA::reportedVersion()), std::nullopt);

    const QString notExecutable =
        QString::fromStdString(empty.write("tarnwick", "#!/bin/sh\n").string());
    const auto launched = QCoro::waitFor(TA::run({"up"}, notExecutable));
    ASSERT_FALSE(launched);
    ASSERT_TRUE(std::holds_alternative<TA::LaunchError>(launched.error()));
    EXPECT_FALSE(TA::localizedDescription(launched.error()).isEmpty());
}
