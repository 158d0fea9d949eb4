// What the server does with one line, without a socket: trimming, parsing, rejection texts,
// the pieces of a tool call the policy reads, and the server's wait and path.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/IntakePaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;

namespace {

// A server that is never started: lines handed to it belong to no open connection.
struct LineBench {
    // Declared before the sink because members are initialised in declaration order and the sink's
    // path is built from this folder.
    testsupport::TempDir dir;
    HookSink sink{(dir.path() / "hook.sock").string(), 30};
    std::vector<std::string> errors;
    std::vector<HookFrame> frames;
    HookSinkStats stats;

    // The handlers capture this, so a bench has to stay where it was built. Errors and frames pile
    // up in arrival order, while stats is overwritten by each report and so holds the latest
    // totals.
    LineBench() {
        sink.errorHandler = [this](const std::string &message) { errors.push_back(message); };
        sink.frameHandler = [this](const HookFrame &frame) { frames.push_back(frame); };
        sink.statsHandler = [this](const HookSinkStats &s) { stats = s; };
    }
    // The -1 stands in for a connection. Events are run after the call and before returning, so
    // that reports which arrive through the event loop are already in the bench's fields when the
    // caller checks them.
    HookLineDisposition handle(std::string_view line) {
        const auto disposition = sink.handleLine(line, -1);
        letEventsRun(20);
        return disposition;
    }
};

// The tool name is left unset, so a test that needs one sets it on the returned event.
tarnwick::HookEvent eventWith(const JSONValue &input, std::optional<std::string> cwd = {}) {
    tarnwick::HookEvent event(tarnwick::HookEventKind::permissionRequest);
    event.toolInput = input;
    event.cwd = std::move(cwd);
    return event;
}

} // namespace

TEST(FrameIntake, LinesAreTrimmedParsedOrRejectedWithARedactedExcerpt) {
    // One brace and 299 letters make 300 bytes, past the 200 that an excerpt keeps, so the
    // expected text is cut and ends in an ellipsis. The 150-byte line below fits and is expected
    // whole.
    const std::string invalid300 = "{" + std::string(299, 'a');
    const std::string invalid150 = "{" + std::string(149, 'b');
    const std::string token = "ghp_" + std::string(36, 'Z');
    std::string withReturn = frameLine(eventNamed("PreToolUse"));
    // Overwriting the final line feed with a carriage return gives what is left of a line ending
    // in CR LF once the LF has been taken off.
    withReturn.back() = '\r'; // the line feed itself is the connection's
    struct Case {
        const char *name;
        std::string line;
        std::int64_t received;
        std::int64_t parseErrors;
        std::string message; // empty: none expected
    };
    // Each byte that is not valid UTF-8 is expected as its own replacement character, EF BF BD. C0
    // AF therefore gives two of them, not the slash that an overlong reading would yield. Expected
    // messages are endings, so a case may leave out the lead-in.
    const Case cases[] = {
        {"empty", "", 0, 0, ""},
        {"blanks only", " \t  \t", 0, 0, ""},
        {"carriage return before the feed", withReturn, 1, 0, ""},
        {"not UTF-8", "\xff\xfe{", 0, 1,
         "unparseable hook frame (JSON parse error: input is not valid UTF-8): "
         "\xef\xbf\xbd\xef\xbf\xbd{"},
        {"not UTF-8 inside a well-formed frame",
         R"({"event":{"cwd":")"
         "\xc0\xaf"
         R"("}})",
         0, 1,
         "(JSON parse error: input is not valid UTF-8): {\"event\":{\"cwd\":\""
         "\xef\xbf\xbd\xef\xbf\xbd\"}}"},
        {"long garbage", invalid300, 0, 1, invalid300.substr(0, 200) + "\u2026"},
        {"short garbage", invalid150, 0, 1, invalid150},
        {"secret in garbage", "oops " + token, 0, 1, "oops [redacted]"},
        {"no event object", R"({"frame":1})", 0, 1,
         "frame is valid JSON but has no `event` object: {\"frame\":1}"},
    };
    for (const Case &c : cases) {
        // A fresh bench for each case starts the counters and the error list from nothing, so the
        // expected numbers are per line.
        LineBench bench;
        // Even the line that is accepted answers close, since without a connection nothing stays
        // open for a reply.
        EXPECT_EQ(bench.handle(c.line), HookLineDisposition::close) << c.name;
        EXPECT_EQ(bench.stats.received, c.received) << c.name;
        EXPECT_EQ(bench.stats.parseErrors, c.parseErrors) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(bench.errors.empty()) << c.name;
            continue;
        }
        // The count is asserted before errors[0] is read. A failure here leaves the whole test, so
        // the remaining cases do not run.
        ASSERT_EQ(bench.errors.size(), 1u) << c.name;
        EXPECT_TRUE(bench.errors[0].ends_with(c.message)) << c.name << ": " << bench.errors[0];
        EXPECT_EQ(bench.errors[0].find(token), std::string::npos);
    }
}

TEST(FrameIntake, AFrameIsPublishedWithItsSenderAndNothingIsHeldWithoutAConnection) {
    LineBench bench;
    FrameFields fields;
    // With an empty agent name in the envelope, the published source is still expected to name
    // claude-code.
    fields.agent = "";
    std::string line = frameLine(bashPermission("ls"), fields);
    // Takes off the trailing line feed, because handleLine is given a line without its terminator.
    line.pop_back();
    EXPECT_EQ(bench.handle(line), HookLineDisposition::close);
    ASSERT_EQ(bench.frames.size(), 1u);
    EXPECT_EQ(bench.frames[0].source, (HookEventSource{"claude-code", 4242u, "ttys001"}));
    // Both sides are canonical JSON text, so the comparison does not depend on how the line
    // happened to be written.
    EXPECT_EQ(bench.frames[0].eventJSON, bashPermission("ls").canonical());
    // The same permission request gets held when a client sends it over a socket. Here there is no
    // one to answer, so the frame carries no pending id and the held list stays empty.
    EXPECT_FALSE(bench.frames[0].pendingID);
    EXPECT_TRUE(bench.sink.heldRequests().empty());
}

TEST(FrameIntake, TheCommandAndFilesThePolicyReads) {
    // An empty command falls through to cmd, while a command that is a number is not turned into
    // text and gives no command at all.
    EXPECT_EQ(HookSink::commandString(eventWith(JSONValue::object({{"command", "ls"}}))), "ls");
    EXPECT_EQ(
        HookSink::commandString(eventWith(JSONValue::object({{"command", ""}, {"cmd", "make"}}))),
        "make");
    EXPECT_EQ(HookSink::commandString(eventWith(JSONValue::object({{"command", 3}}))),
              std::nullopt);

    // Results follow the order file_path, path, file, files. The number 7 is skipped but the empty
    // string is kept.
    const JSONValue input =
        JSONValue::object({{"file_path", "/w/src/a.txt"},
                           {"path", "/w"},
                           {"file", "./b"},
                           {"files", JSONValue::array({"/w/c", 7, "", "/wx/d"})}});
    // With /w as working folder, /w/src/a.txt becomes src/a.txt, /w itself becomes a dot and ./b
    // loses its prefix. /wx/d shares the letters but not the folder, so it stays absolute. Without
    // a working folder, the next check expects the paths as they were written.
    EXPECT_EQ(HookSink::touchedFilePaths(eventWith(input, "/w")),
              (std::vector<std::string>{"src/a.txt", ".", "b", "c", "", "/wx/d"}));
    EXPECT_EQ(HookSink::touchedFilePaths(eventWith(input)),
              (std::vector<std::string>{"/w/src/a.txt", "/w", "./b", "/w/c", "", "/wx/d"}));

    // A command makes the action a command: a rule limited to commands then applies.
    tarnwick::PolicyRuleSpec commandsOnly;
    commandsOnly.id = "cmd";
    commandsOnly.actions = std::vector{tarnwick::LedgerActionKind::command};
    commandsOnly.effect = tarnwick::PolicyEffect::block;
    tarnwick::PolicyDocument document;
    document.rules = {commandsOnly};
    // The default is allow, so a block can come only from the rule above, and an allow shows that
    // the rule did not match.
    document.defaults = tarnwick::PolicyEffect::allow;
    auto command = eventWith(JSONValue::object({{"command", "ls"}}));
    command.toolName = "Bash";
    EXPECT_EQ(HookSink::evaluatePolicy(document, command, tarnwick::PolicyRisk::r).ruleID, "cmd");
    // This input has no command, so the rule limited to commands is passed over and the default
    // decides.
    EXPECT_EQ(HookSink::evaluatePolicy(document, eventWith(JSONValue::object({{"x", 1}})),
                                       tarnwick::PolicyRisk::r)
                  .effect,
              tarnwick::PolicyEffect::allow);
}

TEST(FrameIntake, TheWaitComesFromTheCallerTheVariableOrTheDefault) {
    struct Case {
        std::optional<double> explicitWait;
        const char *variable; // nullptr: unset
        double expected;
    };
    // A value counts when the whole text is a finite number above zero: a leading blank, inf and
    // abc all give the default of 300. Hexadecimal floats are accepted, so 0x1p3 is 1 times 2 to
    // the power 3, or 8. A caller's 10 beats the variable, but a caller's 0 is treated as not
    // given.
    const Case cases[] = {
        {std::nullopt, "45", 45},
        {std::nullopt, " 45", 300},
        {std::nullopt, "0", 300},
        {std::nullopt, "-5", 300},
        {std::nullopt, "inf", 300},
        {std::nullopt, "abc", 300},
        {std::nullopt, "0x1p3", 8},
        {std::nullopt, "2.5", 2.5},
        {10.0, "45", 10},
        {0.0, "45", 45},
        {std::nullopt, nullptr, 300},
    };
    for (const Case &c : cases) {
        // The environment belongs to the whole process, so each case sets or clears the variable
        // itself, and it is cleared again after the loop to keep the last value from reaching
        // later tests.
        if (c.variable)
            ::setenv("NOTCH_SINK_WAIT", c.variable, 1);
        else
            ::unsetenv("NOTCH_SINK_WAIT");
        EXPECT_EQ(HookSink::resolveWaitTimeout(c.explicitWait), c.expected)
            << (c.variable ? c.variable : "unset");
    }
    ::unsetenv("NOTCH_SINK_WAIT");
}

// A leading tilde is replaced by the home folder, and a relative path is left relative. The last
// check builds a string from XDG_DATA_HOME, so that variable has to be set when this test runs.
TEST(FrameIntake, TheSocketPathFollowsTheHomeFolder) {
    const std::string home = IntakePaths::homeFolder();
    EXPECT_EQ(HookSink("~/x.sock").socketPath(), home + "/x.sock");
    EXPECT_EQ(HookSink("~").socketPath(), home);
    EXPECT_EQ(HookSink("relative/x.sock").socketPath(), "relative/x.sock");
    EXPECT_EQ(HookSink::defaultSocketPath("/h"),
              "/h/.local/share/TarnwickVantrel/agents/hook.sock");
    // Without a home the platform's data folder holds the application folder.
    EXPECT_EQ(HookSink().socketPath(),
              std::string(std::getenv("XDG_DATA_HOME")) + "/TarnwickVantrel/agents/hook.sock");
}
