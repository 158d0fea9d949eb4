/*
 * These tests pin how raw command output becomes a sentence fit for display. A JSON error report
 * is picked out of the output, its next-action code may select a fixed sentence, and otherwise its
 * message is used with the sentences that contain command-line text removed. The interpreters for
 * starting and connecting apply similar reading to an exit code, standard output and standard
 * error. Each function works from its arguments alone.
 */
#include "Overbrow/Agents/TarnwickAgents.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include <gtest/gtest.h>

using namespace overbrow;
namespace copy = overbrow::TarnwickFailureCopy;
namespace agents = overbrow::TarnwickAgents;

// Text is cut into sentences, those naming a command, an option or an upper-case TARNWICK_
// variable are dropped, and the rest are joined with single spaces. If no sentence is left, the
// fallback sentence stands in.
TEST(TarnwickFailureCopy, WithoutCommandLineTable) {
    const QString fallback = copy::fallbackSentence();
    struct Case {
        const char *text;
        QString expected;
    };
    // Two dashes mark an option only when no letter or digit stands directly before them, so
    // "x--force" and "9--force" stay. A full stop ends a sentence only if white space follows:
    // "One.Two --flag" is a single sentence and goes as a whole.
    const Case cases[] = {
        // nothing to remove: byte for byte, odd spacing and all
        {"The service  stopped.   Try later. ", "The service  stopped.   Try later. "},
        {"Workspace is ready. Run tarnwick up to start it.", "Workspace is ready."},
        {"Pass --force to continue.", fallback},
        {"--force is needed", fallback},
        {"Use the x--force form. It works.", "Use the x--force form. It works."},
        {"Use the 9--force form.", "Use the 9--force form."},
        {"Set TARNWICK_HOME first. Then retry.", "Then retry."},
        {"Set tarnwick_home first.", "Set tarnwick_home first."},
        {"First part.\nRun `tarnwick status`.\nLast part!", "First part. Last part!"},
        {"One.Two --flag", fallback},
        {"Plain. tarnwick statuses are fine --x", "Plain."},
        {"Try tarnwick create-workspace again? Or wait.", "Or wait."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copy::withoutCommandLine(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TarnwickFailureCopy, ReportAndNextAction) {
    const QString report =
        R"({"error":{"message":"Hosted create failed","details":{"nextAction":"retry_hosted_create"}}})";
    const QString output = "progress 1\nprogress 2\n" + report + "\n";
    // The report is found on its own line among the progress lines, and without the newline that
    // follows it. Output with no report comes back whole, as the "no report here" check below
    // shows.
    EXPECT_EQ(copy::errorReport(output), report);
    EXPECT_EQ(copy::nextAction(output), "retry_hosted_create");
    const QString two = R"({"error":{"details":{"nextAction":"first"}}})"
                        "\n"
                        R"({"error":{"details":{"nextAction":"second"}}})";
    // When the output holds several reports, the last one decides.
    EXPECT_EQ(copy::nextAction(two), "second");
    EXPECT_EQ(copy::errorReport("no report here"), "no report here");
    // The code is read only when details is an object and nextAction a string. A string in place
    // of details, a number as the code, or an error that is itself a string gives no value rather
    // than a guess.
    EXPECT_EQ(copy::nextAction(R"({"error":{"details":"use_admitted_team"}})"), std::nullopt);
    EXPECT_EQ(copy::nextAction(R"({"error":{"details":{"nextAction":3}}})"), std::nullopt);
    EXPECT_EQ(copy::nextAction(R"({"error":"x"})"), std::nullopt);
}

TEST(TarnwickFailureCopy, MessageTable) {
    // The arguments go into the JSON without escaping, so a message or code passed here must
    // contain no quotation marks or backslashes.
    auto withCode = [](const char *code, const char *message = "Something failed.") {
        return QString(R"({"error":{"message":"%1","details":{"nextAction":"%2"}}})")
            .arg(QString::fromUtf8(message), QString::fromUtf8(code));
    };
    // The same code leads to two different sentences depending on the flag: true gives the
    // out-of-date message, and false gives the one about this workspace's copy.
    EXPECT_EQ(copy::message(withCode("use_remote_profile"), true), copy::outOfDateMessage());
    EXPECT_TRUE(
        copy::message(withCode("use_remote_profile"), false).startsWith("This workspace's copy"));
    EXPECT_TRUE(copy::message(withCode("hosted_admission_required"), false)
                    .startsWith("A hosted workspace needs Tarnwick"));
    EXPECT_EQ(copy::message(withCode("run_tarnwick_onboard"), false),
              "Tarnwick isn't set up on this computer yet, so nothing was changed.");
    // The out-of-date sentence can also appear with the flag false, here for a known code whose
    // message complains about a missing option.
    EXPECT_EQ(copy::message(withCode("use_admitted_team", "Missing required --team flag."), false),
              copy::outOfDateMessage());
    // An unknown code selects no fixed sentence, so the report's own message is used after its
    // command sentence has been removed.
    EXPECT_EQ(copy::message(withCode("something_new", "It broke. Run tarnwick doctor."), false),
              "It broke.");
    // Output without a report is shown as it stands, less the newline at its end. Empty output
    // leaves nothing to show and yields the fallback.
    EXPECT_EQ(copy::message("plain words from stderr\n", false), "plain words from stderr");
    EXPECT_EQ(copy::message("", false), copy::fallbackSentence());
}

// A viewer address or a true alreadyListening flag means that something is listening. Failing
// that, the words of a listener conflict count, but only when the exit code is not 0. Everything
// else is a failure that carries the best text available: a report's message, then the raw output,
// then a fixed sentence.
TEST(TarnwickAgents, InterpretUpTable) {
    using Up = TarnwickUpOutcome;
    struct Case {
        std::optional<int> exit;
        const char *out;
        const char *err;
        Up expected;
    };
    // A missing exit code is treated like a nonzero one when the listener words are looked for. An
    // address is trimmed before use, so the three blanks in one row count as no address, and with
    // the flag false that row fails with its raw text.
    const Case cases[] = {
        {0, "", "", Up::failed("Tarnwick did not start.")},
        {std::nullopt, "", "listen EADDRINUSE: address in use", Up::listening(std::nullopt)},
        {1, "Address already in use\n", "", Up::listening(std::nullopt)},
        // exit 0 never consults the listener words
        {0, "", "already listening", Up::failed("already listening")},
        {1, R"({"viewerUrl":"   ","alreadyListening":false})", "",
         Up::failed(R"({"viewerUrl":"   ","alreadyListening":false})")},
        {std::nullopt, R"({"alreadyListening":true})", "", Up::listening(std::nullopt)},
        {std::nullopt, "starting\n{\"viewerUrl\":\"  http://127.0.0.1:9415/  \"}\n", "",
         Up::listening("http://127.0.0.1:9415/")},
        {std::nullopt, R"({"ok":true,"port":9415})", "", Up::failed(R"({"ok":true,"port":9415})")},
        {2, "", R"({"error":{"message":"Port busy"}})", Up::failed("Port busy")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agents::interpretUp(c.exit, c.out, c.err), c.expected) << c.out << c.err;
}

TEST(TarnwickAgents, InterpretConnectAndListings) {
    // Exit code 0 alone means connected, and whatever was printed is ignored.
    EXPECT_EQ(agents::interpretConnect(0, "noise", "more noise"),
              TarnwickConnectOutcome::connected());
    // Standard error is preferred for the reason, but when it is blank standard output supplies
    // it. In the next check a report on standard error wins over "x", and its message is trimmed.
    EXPECT_EQ(agents::interpretConnect(1, "from stdout", "  \n"),
              TarnwickConnectOutcome::failed("from stdout"));
    EXPECT_EQ(agents::interpretConnect(3, "x",
                                       R"({"error":{"message":" No enrolled recipient agent "}})"),
              TarnwickConnectOutcome::failed("No enrolled recipient agent"));

    struct Case {
        const char *listing;
        bool listed;
    };
    // The name has to begin a line, after optional indentation, and end there or be followed by a
    // colon or a space. Longer names such as "tarnwick-dev" and "my-tarnwick" are different
    // servers.
    const Case cases[] = {
        {"Servers:\n   tarnwick: /usr/bin/tarnwick mcp\n", true},
        {"tarnwick\n", true},
        {"tarnwick (stdio)\r\n", true},
        {"tarnwick-dev: other\n", false},
        {"my-tarnwick: x\n", false},
        {"No MCP servers configured.", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(agents::piAlreadyListed(c.listing), c.listed) << c.listing;
        EXPECT_EQ(agents::grokAlreadyListed(c.listing), c.listed) << c.listing;
    }
}
