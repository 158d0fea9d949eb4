/*
 * Pins down the JSON reader and its canonical printer: exact error texts, number kinds, escapes,
 * key order, equivalence of keys and the depth limit. Most cases parse a text and compare either
 * the error's reason or the text printed back; the others build values in code and look at
 * equality, lookup and copying. Expected strings are compared byte for byte, so a change in
 * wording or number format shows up here.
 */
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// Gives the reason of a failed parse. An unexpected success becomes "<parsed>", which matches no
// reason, so the comparison fails with a readable message.
std::string failureOf(std::string_view input) {
    auto r = JSONValue::parse(input);
    return r ? std::string("<parsed>") : r.error().reason;
}

// Parses and prints back in canonical form. A parse error is returned as marked text instead of
// being dereferenced, so the failing comparison shows the reason.
std::string roundTrip(std::string_view input) {
    auto r = JSONValue::parse(input);
    return r ? r->canonical() : "<error: " + r.error().reason + ">";
}

// Wraps the inner text in that many arrays: nested(2, "1") gives "[[1]]".
std::string nested(int depth, std::string_view inner) {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

} // namespace

// Offsets are bytes counted from 0. In "[01]" the number ends after its leading zero, so the 1 at
// byte 2 stands where a comma or bracket is due. In {"a":1,} the brace after the comma is byte 7.
TEST(CanonicalJSON, ParseFailuresNameTheFaultAndOffset) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "unexpected end of input"},
        {" \t\r\n", "unexpected end of input"},
        {"1 \f", "unexpected trailing characters after JSON value"},
        {"\f1", "unexpected byte 0xc at 0"},
        {"+1", "unexpected byte 0x2b at 0"},
        {"\v", "unexpected byte 0xb at 0"},
        {".5", "unexpected byte 0x2e at 0"},
        {"01", "unexpected trailing characters after JSON value"},
        {"[01]", "expected ',' or ']' at byte 2"},
        {"-", "truncated number"},
        {"-a", "invalid number at byte 1"},
        {"1.", "digit expected after decimal point"},
        {"1.x", "digit expected after decimal point"},
        {"1e+", "digit expected in exponent"},
        {"1E", "digit expected in exponent"},
        {"1e400", "number out of range: 1e400"},
        {"-1e400", "number out of range: -1e400"},
        {"[1,]", "unexpected byte 0x5d at 3"},
        {"{\"a\":1,}", "expected object key at byte 7"},
        {"{\"a\" 1}", "expected ':' at byte 5"},
        {"{\"a\"", "expected ':' at byte 4"},
        {"{\"a\":1 2}", "expected ',' or '}' at byte 7"},
        {"{\"a\":1,", "unexpected end of input"},
        {"{1:2}", "expected object key at byte 1"},
        {"[1 2]", "expected ',' or ']' at byte 3"},
        {"[", "unexpected end of input"},
        {"[1", "unexpected end of input"},
        {"{", "unexpected end of input"},
        {"tru", "invalid literal at byte 3"},
        {"trux", "invalid literal at byte 3"},
        {"nul", "invalid literal at byte 3"},
        {"fals", "invalid literal at byte 4"},
        {"truex", "unexpected trailing characters after JSON value"},
        {"[truex]", "expected ',' or ']' at byte 5"},
        {"nullx", "unexpected trailing characters after JSON value"},
        {"\"abc", "unterminated string"},
        {"\"a\tb\"", "raw control character in string at byte 2"},
        {"\"\\", "unterminated escape"},
        {"\"\\x\"", "invalid escape character"},
        {"\"\\u12\"", "truncated \\u escape"},
        {"\"\\u12\"  ", "invalid hex digit in \\u escape"},
        {"\"\\u12", "truncated \\u escape"},
        {"\"\\u12g4\"", "invalid hex digit in \\u escape"},
        {"\"\\ud83d\"", "lone leading surrogate in \\u escape"},
        {"\"\\ud83d", "lone leading surrogate in \\u escape"},
        {"\"\\ude00\"", "lone trailing surrogate in \\u escape"},
        {"\"\\ud83d\\u0041\"", "unpaired surrogate in \\u escape"},
        {"\"\\ud83d\\u00\"", "truncated \\u escape"},
        {"\"\\ud83d\\u00\" ", "invalid hex digit in \\u escape"},
        {"\"\xc3", "truncated UTF-8 sequence in string"},
        {"\"\xe2\x82\"", "invalid UTF-8 sequence in string"},
        {"\"\xed\xa0\x80\"", "invalid UTF-8 sequence in string"},
        {"\"\xf8\x80\x80\x80\"", "invalid UTF-8 sequence in string"},
        {"\xc3\xa9", "unexpected byte 0xc3 at 0"},
    };
    for (const auto &[input, reason] : cases)
        EXPECT_EQ(failureOf(input), reason) << input;
}

TEST(CanonicalJSON, ErrorDescription) {
    auto r = JSONValue::parse("");
    ASSERT_FALSE(r);
    // The description puts a fixed prefix before the reason; the reason alone, as the other tests
    // compare it, has none.
    EXPECT_EQ(r.error().description(), "JSON parse error: unexpected end of input");
}

TEST(CanonicalJSON, ByteFormRefusesIllFormedUTF8) {
    // An overlong form of the slash: two bytes for a character that needs one. The byte 0xff on
    // the next line occurs nowhere in UTF-8. Valid sequences are printed back as they are, not as
    // escapes.
    EXPECT_EQ(JSONValue::parseBytes("\"\xc0\xaf\"").error().reason, "input is not valid UTF-8");
    EXPECT_EQ(JSONValue::parseBytes("\"\xff\"").error().reason, "input is not valid UTF-8");
    EXPECT_EQ(JSONValue::parseBytes("\"\xc3\xa9\"")->canonical(), "\"\xc3\xa9\"");
}

TEST(CanonicalJSON, NumbersReadAsIntOrDouble) {
    struct Case {
        const char *input;
        JSONValue::Kind kind;
        const char *printed;
    };
    // A number without fraction or exponent is an integer as long as it fits 64 signed bits; one
    // past either end it becomes a double. Whole doubles in that range print without an exponent,
    // hence the uneven pair: -9223372036854775809 rounds to -2^63, which fits and prints as an
    // integer, while 2^63 does not fit and prints as 9.223372036854776e+18. Too small a number,
    // 1e-400, reads as 0, whereas 1e400 is an error in the table of failures.
    const Case cases[] = {
        {"1", JSONValue::Kind::integer, "1"},
        {"1.0", JSONValue::Kind::floating, "1"},
        {"1e0", JSONValue::Kind::floating, "1"},
        {"-0", JSONValue::Kind::integer, "0"},
        {"-0.0", JSONValue::Kind::floating, "0"},
        {"9223372036854775807", JSONValue::Kind::integer, "9223372036854775807"},
        {"-9223372036854775808", JSONValue::Kind::integer, "-9223372036854775808"},
        {"9223372036854775808", JSONValue::Kind::floating, "9.223372036854776e+18"},
        {"-9223372036854775809", JSONValue::Kind::floating, "-9223372036854775808"},
        {"18446744073709551616", JSONValue::Kind::floating, "1.8446744073709552e+19"},
        {"1e-400", JSONValue::Kind::floating, "0"},
        {"5e-324", JSONValue::Kind::floating, "5e-324"},
        {"0.00001", JSONValue::Kind::floating, "1e-05"},
        {"0.0001", JSONValue::Kind::floating, "0.0001"},
        {"0.00015", JSONValue::Kind::floating, "0.00015"},
        {"1e300", JSONValue::Kind::floating, "1e+300"},
        {"1e15", JSONValue::Kind::floating, "1000000000000000"},
        {"0.1", JSONValue::Kind::floating, "0.1"},
        {"2.5", JSONValue::Kind::floating, "2.5"},
        {"-1234.5678", JSONValue::Kind::floating, "-1234.5678"},
        {"1.5e-7", JSONValue::Kind::floating, "1.5e-07"},
        {"1e19", JSONValue::Kind::floating, "1e+19"},
        {"1.7976931348623157e308", JSONValue::Kind::floating, "1.7976931348623157e+308"},
        {"123456.789e3", JSONValue::Kind::floating, "123456789"},
    };
    for (const auto &c : cases) {
        auto r = JSONValue::parse(c.input);
        ASSERT_TRUE(r) << c.input;
        EXPECT_EQ(r->kind(), c.kind) << c.input;
        EXPECT_EQ(r->canonical(), c.printed) << c.input;
    }
    // The sign of a negative zero survives in the value; only the printed text drops it.
    EXPECT_TRUE(std::signbit(*JSONValue::parse("-0.0")->doubleValue()));
}

TEST(CanonicalJSON, NumberTextOfDoublesBuiltInCode) {
    // JSON has no text for NaN or the infinities, so they become null. 1e22 is whole but beyond 64
    // bits, so it keeps its exponent.
    const std::pair<double, const char *> cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {-0.0, "0"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9223372036854775808.0, "9.223372036854776e+18"},
        {-1e-5, "-1e-05"},
        {1e22, "1e+22"},
        {123.0, "123"},
        {0.5, "0.5"},
    };
    for (const auto &[x, text] : cases)
        EXPECT_EQ(JSONValue::numberText(x), text) << x;
    EXPECT_EQ(JSONValue(std::numeric_limits<double>::quiet_NaN()).canonical(), "null");
}

TEST(CanonicalJSON, IntAndDoubleAreNeverEqualYetPrintAlike) {
    const auto i = *JSONValue::parse("1");
    const auto d = *JSONValue::parse("1.0");
    // Equality looks at the kind as well as the number, so equal canonical text does not mean
    // equal values.
    EXPECT_FALSE(i == d);
    EXPECT_EQ(i.canonical(), d.canonical());
    EXPECT_EQ(i.intValue(), 1);
    // The conversion goes one way: an integer can be read as a double, but a double gives no
    // integer, even when it is whole.
    EXPECT_EQ(d.intValue(), std::nullopt);
    EXPECT_EQ(i.doubleValue(), 1.0);
    // Within doubles the ordinary floating-point rules hold: both zeros are equal, and NaN is not
    // equal even to itself.
    EXPECT_TRUE(JSONValue(0.0) == JSONValue(-0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(JSONValue(nan) == JSONValue(nan));
}

TEST(CanonicalJSON, StringsEscapeMinimally) {
    const std::pair<const char *, const char *> cases[] = {
        {"\"\\t\"", "\"\\t\""},
        {"\"\\/\"", "\"/\""},
        {"\"\\u001f\"", "\"\\u001f\""},
        {"\"\\u000b\"", "\"\\u000b\""},
        {"\"\\u0000\"", "\"\\u0000\""},
        {"\"\\b\\f\\n\\r\\\"\\\\\"", "\"\\b\\f\\n\\r\\\"\\\\\""},
        {"\"\\u007f\"", "\"\x7f\""},
        {"\"\\u2028\"", "\"\xe2\x80\xa8\""},
        {"\"\\ud83d\\ude00\"", "\"\xf0\x9f\x98\x80\""},
        {"\"\\u00E9\"", "\"\xc3\xa9\""},
    };
    for (const auto &[input, printed] : cases)
        EXPECT_EQ(roundTrip(input), printed) << input;
    // The size counts the zero byte and the x, so a string is not cut at an embedded NUL.
    EXPECT_EQ(JSONValue::parse("\"\\u0000x\"")->stringValue()->size(), 2u);
}

TEST(CanonicalJSON, ObjectsSortKeysByBytesAndLastDuplicateWins) {
    EXPECT_EQ(roundTrip("{\"b\":1,\"a\":2}"), "{\"a\":2,\"b\":1}");
    EXPECT_EQ(roundTrip("{\"a\":1,\"a\":2}"), "{\"a\":2}");
    // Upper case sorts before lower case, as B is 0x42 and a is 0x61, and a key comes before a
    // longer one that it begins.
    EXPECT_EQ(roundTrip("{\"b\":1,\"aa\":2,\"a\":3,\"B\":4}"),
              "{\"B\":4,\"a\":3,\"aa\":2,\"b\":1}");
    // Bytes must compare as unsigned: 0xc3 follows z, 0x7a, but as a signed char it would be
    // negative and come first.
    EXPECT_EQ(roundTrip("{\"\xc3\xa9\":1,\"z\":2}"), "{\"z\":2,\"\xc3\xa9\":1}");
    // U+FFFF comes before U+10000 by bytes. Ordering by UTF-16 units would turn them round, since
    // the second starts with a surrogate, 0xd800.
    EXPECT_TRUE(JSONValue::byteOrdered("\xef\xbf\xbf", "\xf0\x90\x80\x80"));
    // The order is strict, as sorting requires: a key does not come before itself.
    EXPECT_FALSE(JSONValue::byteOrdered("a", "a"));
    EXPECT_TRUE(JSONValue::byteOrdered("a", "aa"));
    EXPECT_EQ(roundTrip(" { \"k\" : [ 1 , { } , [ ] , null , true , false ] } "),
              "{\"k\":[1,{},[],null,true,false]}");
}

TEST(CanonicalJSON, KeysAndStringsCompareUnderCanonicalEquivalence) {
    const std::string composed = "caf\xc3\xa9";    // é as one scalar
    const std::string decomposed = "cafe\xcc\x81"; // e + combining acute
    // The two spellings differ in bytes and length yet are the same text under Unicode's canonical
    // equivalence, and string equality follows that.
    EXPECT_TRUE(JSONValue(composed) == JSONValue(decomposed));
    // One member: the later value under the key form stored first.
    const auto v = *JSONValue::parse("{\"" + composed + "\":1,\"" + decomposed + "\":2}");
    ASSERT_EQ(v.objectValue()->size(), 1u);
    EXPECT_EQ(v.canonical(), "{\"" + composed + "\":2}");
    // Lookup accepts the spelling that was not stored.
    ASSERT_NE(v[decomposed], nullptr);
    EXPECT_EQ(v[decomposed]->intValue(), 2);

    JSONObject o;
    o.set(decomposed, 1);
    o.set(composed, 3);
    EXPECT_EQ(o.size(), 1u);
    // Setting an equivalent key replaces the value but keeps the spelling that came first, just as
    // in parsing.
    EXPECT_EQ(o.keys().front(), decomposed);
    EXPECT_TRUE(JSONValue(o) == *JSONValue::parse("{\"" + composed + "\":3}"));
}

TEST(CanonicalJSON, EquivalentKeysAreOneMemberHoweverTheyAreWritten) {
    // Kelvin sign, Angstrom sign, e with combining acute: each has a composed normal form that
    // another key in the row spells directly, ASCII included.
    struct Case {
        std::string input;
        std::string printed;
        std::vector<std::string> finds; // other forms that reach the member
    };
    // The same character twice: as an escape for the JSON input, and as the UTF-8 bytes that the
    // printer writes and lookups use.
    const std::string kelvin = "\\u212a", kelvinBytes = "\xe2\x84\xaa";
    // In every row the first spelling stays and the last value wins. The first two rows hold the
    // same pair of keys in opposite order, so the printed key is K in one and the Kelvin sign in
    // the other.
    const Case cases[] = {
        {R"({"K":1,")" + kelvin + R"(":2})", R"({"K":2})", {"K", kelvinBytes}},
        {R"({")" + kelvin + R"(":1,"K":2})", "{\"" + kelvinBytes + "\":2}", {"K", kelvinBytes}},
        {"{\"\xe2\x84\xab\":1,\"\xc3\x85\":2,\"A\xcc\x8a\":3}",
         "{\"\xe2\x84\xab\":3}",
         {"\xc3\x85", "A\xcc\x8a"}},
        // Among many keys, so that the sorted paths are taken, and with a repeat of the
        // decomposed form itself.
        {"{\"z\":0,\"cafe\xcc\x81\":1,\"a\":0,\"caf\xc3\xa9\":2,\"b\":0,\"cafe\xcc\x81\":3}",
         "{\"a\":0,\"b\":0,\"cafe\xcc\x81\":3,\"z\":0}",
         {"caf\xc3\xa9"}},
    };
    for (const auto &c : cases) {
        const auto v = JSONValue::parseBytes(c.input);
        ASSERT_TRUE(v) << c.input << ": " << v.error().reason;
        EXPECT_EQ(v->canonical(), c.printed) << c.input;
        for (const auto &form : c.finds)
            EXPECT_NE((*v)[form], nullptr) << c.input << " under " << form;
    }

    // Built in code: the same one member, whichever form comes first.
    JSONObject o;
    // The plain ASCII key comes first here, so the Kelvin sign that follows must find it and
    // replace its value.
    o.set("K", 1);
    o.set(kelvinBytes, 2);
    EXPECT_EQ(o.size(), 1u);
    EXPECT_EQ(o.find("K")->intValue(), 2);
    JSONObject p;
    p.set(kelvinBytes, 2);
    EXPECT_EQ(p.find("K")->intValue(), 2);
    EXPECT_TRUE(JSONValue(o) == JSONValue(p));
    // Erasing also works through an equivalent spelling: the member was stored under the Kelvin
    // sign.
    EXPECT_TRUE(p.erase("K"));
    EXPECT_TRUE(p.empty());
    EXPECT_EQ(p.find(kelvinBytes), nullptr);
}

// The offset is that of the repeated key's opening quotation mark, counted in bytes from the start
// of the whole document, even inside a nested object. In the case with the accented key é takes
// two bytes, which puts the third key at 17. In the case with two repeats b returns at 13 and a at
// 19, so b is named although a sorts first.
TEST(CanonicalJSON, RepeatedKeysCanBeRefused) {
    // Success is returned with a marker before the printed text, so that one comparison serves
    // accepted and refused documents.
    const auto refused = [](std::string_view text) {
        const auto r = JSONValue::parseBytes(text, tarnwick::JSONKeyRepeats::refused);
        return r ? "<parsed> " + r->canonical() : r.error().reason;
    };
    EXPECT_EQ(refused(R"({"a":1,"a":2})"), "repeated key at byte 7");
    EXPECT_EQ(refused(R"({"b":1,"a":{"x":[1],"x":2},"c":3})"), "repeated key at byte 20");
    EXPECT_EQ(refused("{\"K\":1,\"\\u212a\":2}"), "repeated key at byte 7");
    EXPECT_EQ(refused("{\"caf\xc3\xa9\":1,\"z\":2,\"cafe\xcc\x81\":3}"), "repeated key at byte 17");
    // The earliest repeat in the document is named, whichever key sorts first.
    EXPECT_EQ(refused(R"({"b":1,"a":2,"b":3,"a":4})"), "repeated key at byte 13");
    // Refusing repeats changes nothing for a document without any; its keys are still sorted.
    EXPECT_EQ(refused(R"({"b":1,"a":2,"c":{}})"), R"(<parsed> {"a":2,"b":1,"c":{}})");
    // Other faults keep their own texts, and the default still keeps the last value.
    EXPECT_EQ(refused(R"({"a":1,"a")"), "expected ':' at byte 10");
    EXPECT_EQ(JSONValue::parseBytes(R"({"a":1,"a":2})")->canonical(), R"({"a":2})");
}

TEST(CanonicalJSON, DepthLimit) {
    // A depth of 128 is the last one accepted.
    EXPECT_EQ(roundTrip(nested(128, "")), nested(128, ""));
    EXPECT_EQ(failureOf(nested(129, "")), "recursion limit exceeded");
    // A scalar takes up a level too: inside 128 arrays it would be the 129th. The case below shows
    // that the limit is checked before the value's first byte is looked at, since x would
    // otherwise be an unexpected byte.
    EXPECT_EQ(failureOf(nested(128, "1")), "recursion limit exceeded");
    EXPECT_EQ(failureOf(nested(128, "x")), "recursion limit exceeded");
    // A value built deeper in code prints but does not read back.
    JSONValue deep = JSONValue::array();
    // Each round wraps the value in one more array, giving 201 levels with the empty one at the
    // centre. Printing manages that depth, while parsing stops at the limit.
    for (int i = 0; i < 200; ++i)
        deep = JSONArray{deep};
    EXPECT_EQ(failureOf(deep.canonical()), "recursion limit exceeded");
}

TEST(CanonicalJSON, AccessorsGiveNothingForOtherCases) {
    const auto v = *JSONValue::parse("{\"s\":\"x\",\"b\":true,\"a\":[1],\"o\":{},\"n\":null}");
    EXPECT_EQ(*v["s"]->stringValue(), "x");
    EXPECT_EQ(v["b"]->boolValue(), true);
    EXPECT_EQ(v["a"]->arrayValue()->size(), 1u);
    EXPECT_TRUE(v["o"]->objectValue()->empty());
    EXPECT_TRUE(v["n"]->isNull());
    // A missing key gives a null pointer, and so does looking up a key in something that is not an
    // object, as on the next line.
    EXPECT_EQ(v["missing"], nullptr);
    EXPECT_EQ((*v["a"])["s"], nullptr);
    // Asking for another kind converts nothing and does not throw: scalars come back as an empty
    // optional, containers as a null pointer.
    EXPECT_EQ(v["s"]->boolValue(), std::nullopt);
    EXPECT_EQ(v["b"]->doubleValue(), std::nullopt);
    EXPECT_EQ(v["s"]->arrayValue(), nullptr);
}

TEST(CanonicalJSON, LiteralsAndCopiesAreValues) {
    JSONValue v = JSONValue::object(
        {{"b", JSONValue::array({1, 2.5, "t", nullptr, false})}, {"a", JSONValue::object()}});
    EXPECT_EQ(v.canonical(), "{\"a\":{},\"b\":[1,2.5,\"t\",null,false]}");
    // The copy shares nothing that a change could reach: replacing its member a leaves v printing
    // as before.
    JSONValue copy = v;
    (*copy.objectValue())["a"] = 7;
    EXPECT_EQ(v.canonical(), "{\"a\":{},\"b\":[1,2.5,\"t\",null,false]}");
    EXPECT_EQ(copy.canonical(), "{\"a\":7,\"b\":[1,2.5,\"t\",null,false]}");
}

TEST(CanonicalJSON, CanonicalTextIsAFixedPoint) {
    // The inputs are not canonical themselves: keys are out of order, 1e-9 prints as 1e-09 and the
    // escaped U+2029 is printed raw. So the first pass changes the text and only the second must
    // not.
    const char *docs[] = {
        "{\"z\":[1,2,{\"y\":\"\\u0001\\\"\"}],\"a\":-0.5,\"m\":1e-9,\"\xf0\x9f\x98\x80\":true}",
        "[1e308,-1e-308,123456789012345678,0.30000000000000004]",
        "\"\xe2\x80\xa8\\u2029/\"",
    };
    for (const char *d : docs) {
        // A parse failure cannot slip through as a fixed point: its marked text begins with an
        // angle bracket, so the second pass yields a different error.
        const auto once = roundTrip(d);
        EXPECT_EQ(roundTrip(once), once) << d;
    }
}
