#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <gtest/gtest.h>

#include <string>

using tarnwick::JSONArray;
using tarnwick::JSONValue;
using tarnwick::SecretRedactor;

namespace {

JSONValue parse(std::string_view text) {
    auto v = JSONValue::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : JSONValue();
}

std::string redacted(std::string_view text) {
    return SecretRedactor::redactJSON(parse(text)).canonical();
}

TEST(RedactJSON, MasksSecretNamedMembersByKind) {
    EXPECT_EQ(
        redacted(R"({"password":"x","token":12,"apiKey":[1],"secret":{"a":1},)"
                 R"("auth":true,"cookie":null,"pass":"$HOME","pwd":"${P}","key":""})"),
        R"({"apiKey":"[redacted]","auth":true,"cookie":null,"key":"","pass":"$HOME",)"
        R"("password":"[redacted]","pwd":"${P}","secret":"[redacted]","token":"[redacted]"})");
}

TEST(RedactJSON, NamedSecretMasksItsValue) {
    EXPECT_EQ(
        redacted(R"({"env":[{"name":"STRIPE_KEY","value":"abc"},{"name":"HOME","value":"/h"}]})"),
        R"({"env":[{"name":"STRIPE_KEY","value":"[redacted]"},{"name":"HOME","value":"/h"}]})");
    EXPECT_EQ(redacted(R"({"header":"X-Api-Key","value":42})"),
              R"({"header":"X-Api-Key","value":"[redacted]"})");
}

TEST(RedactJSON, SecretOptionsInArgumentVectors) {
    EXPECT_EQ(redacted(R"(["deploy","--token","abc","--verbose","--token","--force",)"
                       R"("--token","$TOKEN","--token=abc","plain"])"),
              R"(["deploy","--token","[redacted]","--verbose","--token","--force",)"
              R"("--token","$TOKEN","--token=[redacted]","plain"])");
    // A hyphen carrying a combining mark is another character: no option, so it is masked.
    EXPECT_EQ(redacted("[\"--token\",\"-\u0301abc123\"]"), R"(["--token","[redacted]"])");
}

TEST(RedactJSON, CollidingRedactedKeysAreNumbered) {
    const auto out = redacted(R"({"ghp_16C7e42F292c6912E7710c838347Ae178B4a":1,)"
                              R"("ghp_26C7e42F292c6912E7710c838347Ae178B4a":2})");
    EXPECT_EQ(out, R"({"[redacted]":1,"[redacted] #2":2})");
}

TEST(RedactJSON, JSONInsideStrings) {
    // A string holding JSON with a secret member comes back as canonical text of the result.
    EXPECT_EQ(redacted(R"({"body":"{ \"password\" : \"x\", \"a\" : 1 }"})"),
              R"({"body":"{\"a\":1,\"password\":\"[redacted]\"}"})");
    // Nothing to redact: the string keeps its own layout.
    EXPECT_EQ(redacted(R"({"body":" [1, 2,  3]"})"), R"({"body":" [1, 2,  3]"})");
    // Not JSON after all: redacted as text.
    EXPECT_EQ(redacted(R"({"body":"{password=hunter2x"})"), R"({"body":"{password=[redacted]"})");
}

JSONValue nested(int depth, JSONValue leaf) {
    for (int i = 0; i < depth; ++i)
        leaf = JSONValue(JSONArray{leaf});
    return leaf;
}

TEST(RedactJSON, DepthCaps) {
    // The root is at depth 0; containers at depth 32 and strings below 32 are cut.
    const auto deep = SecretRedactor::redactJSON(nested(33, JSONValue::array({1})));
    const auto *at = &deep;
    for (int i = 0; i < 32; ++i)
        at = &(*at->arrayValue())[0];
    ASSERT_NE(at->stringValue(), nullptr);
    EXPECT_EQ(*at->stringValue(), "[omitted: nested too deeply]");

    // A string at depth 32 is still redacted as text but not parsed as JSON.
    const auto text = SecretRedactor::redactJSON(nested(32, JSONValue(R"({"password":"x"})")));
    at = &text;
    for (int i = 0; i < 32; ++i)
        at = &(*at->arrayValue())[0];
    EXPECT_EQ(*at->stringValue(), R"({"password":"[redacted]"})"); // by the text assignment step
}

} // namespace
