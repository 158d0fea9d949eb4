// The reader builds containers from shared stacks and sorts object members by position; these
// cases cross the paths that differ: small and large objects, sorted and unsorted members,
// duplicates, and containers nested between scalars.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using tarnwick::JSONArray;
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

TEST(CanonicalJSONReading, UTF8IsCheckedWhereverASequenceFallsInTheText) {
    // Strings are scanned sixteen bytes at a time: each sequence is put at every offset
    // around a block's end and around the string's, whole, cut off by the closing quotation
    // mark, and broken in its second byte.
    struct Sequence {
        std::string bytes;
        std::string secondBroken; // the same with a second byte the lead byte forbids
    };
    const Sequence sequences[] = {
        {"\xc3\xa9", "\xc3\x41"},
        {"\xe6\x97\xa5", "\xe0\x80\x80"}, // overlong
        {"\xed\x9f\xbf", "\xed\xa0\x80"}, // surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x80\x80\x80"},
        {"\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80"}, // above U+10FFFF
    };
    for (const auto &seq : sequences) {
        for (std::size_t at = 0; at < 36; ++at) {
            const std::string before(at, 'a');
            const std::string whole = "[\"" + before + seq.bytes + "bc\"]";
            const auto v = JSONValue::parseBytes(whole);
            ASSERT_TRUE(v) << at << " " << v.error().reason;
            EXPECT_EQ(*(*v->arrayValue())[0].stringValue(), before + seq.bytes + "bc");
            const std::string cut = "[\"" + before + seq.bytes.substr(0, seq.bytes.size() - 1) +
                                    "\",\"" + std::string(20, 'x') + "\"]";
            EXPECT_EQ(JSONValue::parse(cut).error().reason, "invalid UTF-8 sequence in string")
                << at;
            const std::string broken = "[\"" + before + seq.secondBroken + "bc\"]";
            EXPECT_FALSE(JSONValue::parseBytes(broken)) << at;
            const std::string truncated = "[\"" + before + seq.bytes.substr(0, 1);
            EXPECT_EQ(JSONValue::parse(truncated).error().reason,
                      "truncated UTF-8 sequence in string")
                << at;
        }
    }
    // The text form lets overlong forms through, and only them.
    EXPECT_TRUE(JSONValue::parse("\"\xe0\x80\x80\xc0\xaf\"").has_value());
    EXPECT_FALSE(JSONValue::parse("\"\xed\xa0\x80\"").has_value());
}

TEST(CanonicalJSONReading, ValuesOutliveTheDocumentTheyWereReadFrom) {
    const std::string longText(40, 'q');
    JSONValue kept;
    JSONArray array;
    JSONObject object;
    {
        auto doc = JSONValue::parseBytes(R"({"a":[[1,")" + longText + R"("],{"k":")" + longText +
                                         R"("}],"b":{"c":[true]}})");
        ASSERT_TRUE(doc);
        kept = std::move((*doc->objectValue())["a"]);
        array = std::move(*(*doc->objectValue())["a"].arrayValue()); // moved-from: empty
        object = *(*doc)["b"]->objectValue();                        // a copy
    }
    EXPECT_TRUE(array.empty());
    const auto &items = *kept.arrayValue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(*(*items[0].arrayValue())[1].stringValue(), longText);
    EXPECT_EQ(*(*items[1].objectValue()->find("k")).stringValue(), longText);
    EXPECT_EQ(JSONValue(object).canonical(), R"({"c":[true]})");

    // Containers inside a document that moves to other room (its top array grows) or swaps
    // its parts keep what they hold after the document is gone.
    JSONValue moved;
    {
        auto doc =
            JSONValue::parseBytes(R"([[")" + longText + R"("],{"k":[")" + longText + R"("]},[2]])");
        ASSERT_TRUE(doc);
        auto &top = *doc->arrayValue();
        std::swap(top[0], top[2]);
        for (int i = 0; i < 10; ++i)
            top.push_back(i);
        moved = top[1]; // a copy
        std::swap(moved, top[2]);
    }
    EXPECT_EQ(moved.canonical(), R"([")" + longText + R"("])");

    // A container that was read grows, shrinks and takes its own elements like any other.
    auto &inner = *(*kept.arrayValue())[0].arrayValue();
    for (int i = 0; i < 40; ++i)
        inner.push_back(inner[1]);
    inner.insert(inner.begin(), JSONValue("first"));
    inner.erase(inner.begin() + 2, inner.end() - 1);
    EXPECT_EQ(JSONValue(inner).canonical(), "[\"first\",1,\"" + longText + "\"]");
    auto &members = *(*kept.arrayValue())[1].objectValue();
    members.set("j", inner);
    members["k"] = 7;
    EXPECT_EQ(JSONValue(members).canonical(), "{\"j\":[\"first\",1,\"" + longText + "\"],\"k\":7}");
}

TEST(CanonicalJSONReading, AFailedDocumentLeavesNothingBehind) {
    // Containers closed before the fault (with long strings, which own memory) and values a
    // repeated key replaced are given back; the sanitizer build reports anything kept.
    const std::string longText(40, 'q');
    const std::string prefix = R"([[1,")" + longText + R"("],{"a":[")" + longText +
                               R"("],"a":{"b":")" + longText + R"("}},)";
    for (const char *end : {"", "[", "{\"x\":", "\"\\x\"", "tru"})
        EXPECT_FALSE(JSONValue::parseBytes(prefix + end)) << end;
    EXPECT_FALSE(JSONValue::parseBytes(prefix + "1]", tarnwick::JSONKeyRepeats::refused));
    EXPECT_EQ(JSONValue::parseBytes(prefix + "1]")->canonical(),
              R"([[1,")" + longText + R"("],{"a":{"b":")" + longText + R"("}},1])");
}

TEST(CanonicalJSONReading, ValuesFreedAsTheirThreadEndsGiveTheirRoomBack) {
    // A thread-local value made before the reader's own room is freed after it, when the
    // thread ends; the sanitizer build reports room used after it was freed, or lost.
    std::thread([] {
        thread_local JSONValue kept;
        kept = *JSONValue::parseBytes(R"({"a":[")" + std::string(40, 'q') + R"("]})");
        thread_local JSONValue printed;
        printed = JSONValue(kept.canonical());
    }).join();
}
