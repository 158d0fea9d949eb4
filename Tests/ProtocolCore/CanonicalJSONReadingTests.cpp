// The reader builds containers from shared stacks and sorts object members by position; these
// cases cross the paths that differ: small and large objects, sorted and unsorted members,
// duplicates, and containers nested between scalars.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

#include <string>

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

std::string key(int i) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "k%03d", i);
    return buffer;
}

} // namespace

TEST(CanonicalJSONReading, ObjectsOfEverySizeMatchMembersSetOneByOne) {
    for (int count : {1, 2, 5, 31, 32, 33, 100}) {
        for (bool reversed : {false, true}) {
            std::string text = "{";
            JSONObject expected;
            for (int n = 0; n < count; ++n) {
                const int i = reversed ? count - 1 - n : n;
                if (n)
                    text += ',';
                // Every third member holds a container, so the stacks are shared with the
                // level below.
                if (i % 3 == 0) {
                    text +=
                        "\"" + key(i) + "\":[" + std::to_string(i) + ",{\"x\":\"" + key(i) + "\"}]";
                    expected.set(key(i), JSONValue::array({i, JSONValue::object({{"x", key(i)}})}));
                } else {
                    text += "\"" + key(i) + "\":" + std::to_string(i);
                    expected.set(key(i), i);
                }
            }
            // A repeated key: the later value wins, wherever the key sorts.
            text += ",\"" + key(0) + "\":\"again\"}";
            expected.set(key(0), "again");
            const auto parsed = JSONValue::parseBytes(text);
            ASSERT_TRUE(parsed) << parsed.error().reason;
            EXPECT_EQ(parsed->canonical(), JSONValue(expected).canonical())
                << count << (reversed ? " reversed" : "");
        }
    }
}

TEST(CanonicalJSONReading, ArraysKeepOrderAcrossNestedContainers) {
    const std::string text = R"([1,[2,[3,{"b":[4,5],"a":{"d":6,"c":[]}}],7],"s",{"z":[8,[9]]},10])";
    EXPECT_EQ(JSONValue::parse(text)->canonical(),
              R"([1,[2,[3,{"a":{"c":[],"d":6},"b":[4,5]}],7],"s",{"z":[8,[9]]},10])");
    // A failed document leaves nothing behind for the next one.
    EXPECT_FALSE(JSONValue::parse(R"([1,[2,{"a":[3,)"));
    EXPECT_EQ(JSONValue::parse("[[],{}]")->canonical(), "[[],{}]");
}

TEST(CanonicalJSONReading, StringsWithEscapesAndUTF8BetweenPlainRuns) {
    const std::string text = "\"plain run longer than eight \\n caf\xc3\xa9 \xf0\x9f\x98\x80\\u00e9"
                             "\\ud83d\\ude80 end\"";
    const auto v = JSONValue::parseBytes(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->stringValue(), "plain run longer than eight \n caf\xc3\xa9 \xf0\x9f\x98\x80"
                                 "\xc3\xa9\xf0\x9f\x9a\x80 end");
    // The byte form refuses overlong and surrogate forms anywhere in a long string.
    for (const char *bad : {"\"abcdefghijkl\xc0\xafmnop\"", "\"abcdefghijkl\xed\xa0\x80\"",
                            "\"abcdefghijkl\xf4\x90\x80\x80\"", "\"abcdefghijkl\xe0\x80\xaf\""})
        EXPECT_EQ(JSONValue::parseBytes(bad).error().reason, "input is not valid UTF-8") << bad;
}
