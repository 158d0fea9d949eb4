/*
 * Checks how the text printed by the Tarnwick command line tool becomes results, messages and
 * links. On success, decodeResult finds a JSON object in the output, and readers such as
 * workspaceIdentifier and invitationLink pick values out of an object of that kind. On failure,
 * failureMessage extracts a sentence to show, with a generic one as fallback. The functions are
 * called directly on literals and share no state, so the tests can run in any order.
 */
#include "Overbrow/Workspace/TarnwickActions.h"

#include <gtest/gtest.h>

using namespace overbrow;
namespace TA = overbrow::TarnwickActions;
using tarnwick::JSONValue;

TEST(ToolOutput, DecodeResultAcceptsTheWholeOutputOrTheLastObjectLine) {
    struct Case {
        const char *output;
        const char *result; // canonical, or nullptr for invalidResult
    };
    // Output is tried as a whole first, then by its last line. "Created:" followed by an object
    // spread over lines fails both ways, as its last line is just "}". 9007199254740993 is 2^53 +
    // 1, which a double cannot hold, so it shows that integers keep their exact value.
    const Case cases[] = {
        {"{\"id\":\"w\"}", R"({"id":"w"})"},
        {"  \n{\n  \"id\": \"w\"\n}\n", R"({"id":"w"})"},
        {"Working…\n{\"id\":\"w\"}\n", R"({"id":"w"})"},
        {"{\"n\":1}\nstep\n{\"n\":2}\n", R"({"n":2})"},
        {"progress\r\n \t{\"n\":3}\t\r\n", R"({"n":3})"},
        {"progress\n{\"n\":9007199254740993}", R"({"n":9007199254740993})"},
        {"", nullptr},
        {"done", nullptr},
        {"[1,2]", nullptr},
        {"\"text\"", nullptr},
        {"Created:\n{\n  \"id\": \"w\"\n}", nullptr},
        {"progress\n{broken", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const auto r = TA::decodeResult(QByteArray(c.output));
        if (!c.result) {
            // Reading error() from a result that holds a value is undefined, so the test must stop
            // here first.
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), TA::ActionError::invalidResult());
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(JSONValue(*r).canonical(), c.result);
        }
    }
}

TEST(ToolOutput, FailureMessageReadsTheErrorObject) {
    const QString generic = TA::genericFailureSentence();
    struct Case {
        const char *text;
        QString message;
    };
    // A string message inside an error object is trimmed and used, or replaced by the generic
    // sentence when blank. Any other shape, such as a numeric message, yields the whole trimmed
    // text.
    const Case cases[] = {
        {"", generic},
        {" \n\t", generic},
        {R"({"error":{"message":"   "}})", generic},
        {R"(  {"error":{"message":" Workspace is full. "}} )", "Workspace is full."},
        {R"({"error":"just text"})", R"({"error":"just text"})"},
        {R"({"error":{"message":5}})", R"({"error":{"message":5}})"},
        {"  plain failure\n", "plain failure"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TA::failureMessage(c.text), c.message) << c.text;
}

TEST(ToolOutput, ResultReaders) {
    // Returns a copy, so nothing points into the parsed temporary afterwards. Neither step is
    // checked: the literal must be a valid JSON object.
    auto object = [](const char *text) { return *JSONValue::parse(text)->objectValue(); };
    // "id" wins when it holds text; a blank or non-string one is passed over for "workspaceId" or
    // the nested workspace's "id".
    EXPECT_EQ(TA::workspaceIdentifier(object(R"({"id":" w1 ","workspaceId":"w2"})")),
              QString("w1"));
    EXPECT_EQ(TA::workspaceIdentifier(object(R"({"id":"  ","workspaceId":"w2"})")), QString("w2"));
    EXPECT_EQ(TA::workspaceIdentifier(object(R"({"id":5,"workspace":{"id":"w3"}})")),
              QString("w3"));
    EXPECT_EQ(TA::workspaceIdentifier(object(R"({"workspace":"w4"})")), std::nullopt);

    struct Link {
        const char *json;
        std::optional<QString> link;
    };
    // A link needs the lowercase "https" scheme, a fragment after "#" and a well-formed host.
    const Link links[] = {
        {R"({"link":"https://t.example/join#abc"})", QString("https://t.example/join#abc")},
        {R"({"link":"http://t.example/join#abc"})", std::nullopt},
        {R"({"link":"HTTPS://t.example/join#abc"})", std::nullopt},
        {R"({"link":"https://t.example/join"})", std::nullopt},
        {R"({"link":5})", std::nullopt},
        {R"({"link":"https://exa mple/#x"})", std::nullopt},
    };
    for (const Link &l : links)
        EXPECT_EQ(TA::invitationLink(object(l.json)), l.link) << l.json;
}

TEST(ToolOutput, TextSplitting) {
    // Empty lines are dropped, but lines of blanks survive untrimmed, as the "  " result below
    // shows.
    EXPECT_EQ(TA::splitLines("a\r\n\r\nb"), (QStringList{"a", "b"}));
    // The literal is split before "d" because a hex escape takes as many hex digits as follow, and
    // "d" is one.
    EXPECT_EQ(TA::splitLines(QString::fromUtf8("a\u2028b\u0085c\x0b"
                                               "d")),
              (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(TA::splitLines("  \n x "), (QStringList{"  ", " x "}));
    EXPECT_EQ(TA::splitWords(" \tone\t two  three\n"), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(TA::splitWords(QString::fromUtf8("a\u00a0b\u3000c")), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(TA::splitWords("  ").isEmpty());
}

TEST(ToolOutput, ErrorTexts) {
    // These two kinds carry their own text, while the next two have fixed sentences.
    EXPECT_EQ(TA::ActionError::failed("x").errorDescription(), "x");
    EXPECT_EQ(TA::ActionError::mayHaveCreated("y").errorDescription(), "y");
    EXPECT_EQ(TA::ActionError::missingCLI().errorDescription(),
              "Tarnwick CLI was not found. Install Tarnwick and try again.");
    EXPECT_EQ(TA::ActionError::invalidResult().errorDescription(),
              "Tarnwick returned an unreadable result. Check Tarnwick before trying again; the "
              "action may have completed.");
}
