// Brace expansion against bash's own: every row says which words bash makes of a word, and the
// rows, and a few hundred random words, are also printed by the real bash to check that the
// table says what bash does.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/BraceExpansion.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using namespace tarnwick;

namespace {

using Values = std::vector<std::string>;

// The values bash gives the words, with the two expansions the rows use worked out as bash
// works them out with `x` unset: "${x}" is empty, "${x:-{a,b}}" is "{a,b}" and
// "$(printf %s q)" is "q".
std::string evaluated(std::string value) {
    for (const auto &[from, to] :
         {std::pair<std::string_view, std::string_view>{"${x:-{a,b}}", "{a,b}"},
          {"${x}", ""},
          {"$(printf %s q)", "q"}}) {
        for (std::size_t at = value.find(from); at != std::string::npos;
             at = value.find(from, at + to.size())) {
            value.replace(at, from.size(), to);
        }
    }
    return value;
}

// The words of `word` as the expansion gives them, read as values; nothing when too many.
std::optional<Values> expandedValues(std::string_view text) {
    const auto reading = shell::read(text);
    if (reading.script.tokens.size() != 1) {
        return Values{"<not one word>"};
    }
    const auto words = shell::expandBraces(reading.script.tokens[0].word);
    if (!words) {
        return std::nullopt;
    }
    Values values;
    for (const auto &w : *words) {
        // An unquoted word that expands to nothing is dropped.
        if (auto value = evaluated(w.value.str()); !value.empty() || w.quoted) {
            values.push_back(std::move(value));
        }
    }
    return values;
}

// What bash prints for each word: one line of "[value]" items per word, after a first item
// that is always there.
std::vector<Values> bashValues(const std::vector<std::string> &words) {
    testsupport::TempDir dir;
    std::string script = "set -f\n";
    for (const auto &w : words) {
        script += "printf '[%s]' S " + w + "; echo\n";
    }
    const auto file = dir.write("words.sh", script);
    const auto out = dir / "out";
    EXPECT_EQ(testsupport::runBash({file.string()}, dir.path(), &out), 0);
    std::vector<Values> lines;
    const std::string printed = testsupport::readFile(out);
    std::size_t start = 0;
    while (start < printed.size()) {
        const std::size_t eol = printed.find('\n', start);
        const std::string_view line =
            std::string_view(printed).substr(start, eol - start).substr(3); // "[S]"
        Values values;
        std::size_t i = 0;
        while (i < line.size()) {
            const std::size_t close = line.find(']', i + 1);
            // A value may hold "]"; items are "[" ... "]" followed by "[" or the line end.
            std::size_t end = close;
            while (end != std::string_view::npos && end + 1 < line.size() && line[end + 1] != '[') {
                end = line.find(']', end + 1);
            }
            values.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        }
        lines.push_back(std::move(values));
        start = eol == std::string::npos ? printed.size() : eol + 1;
    }
    return lines;
}

struct Row {
    std::string_view word;
    Values values; // as bash prints them
};

const Row rows[] = {
    // Lists, nested and side by side, with what stands around them.
    {"{a,b}", {"a", "b"}},
    {"x{a,b}y", {"xay", "xby"}},
    {"{a,b}{c,d}", {"ac", "ad", "bc", "bd"}},
    {"{a,{b,c}d}", {"a", "bd", "cd"}},
    {"{a,b{1..3}}", {"a", "b1", "b2", "b3"}},
    {"{a,b}=x", {"a=x", "b=x"}},
    {"{a,}", {"a"}},
    {"x{,}", {"x", "x"}},
    {"{,}", {}},
    {"{\"\",}", {""}},
    {"{\\,,}", {","}},
    // Braces that open no expansion stand for themselves.
    {"{a}", {"{a}"}},
    {"{}", {"{}"}},
    {"{a,b", {"{a,b"}},
    {"{{a,b}}", {"{a}", "{b}"}},
    {"{a,b}}", {"a}", "b}"}},
    {"{{a,b}", {"{a", "{b"}},
    {"a}b{c,d}", {"a}bc", "a}bd"}},
    {"{a,b}c{", {"ac{", "bc{"}},
    {"{a}b,c}", {"a}b", "c"}},
    {"x{},a}", {"x}", "xa"}},
    {"{},a}", {"{},a}"}},
    // Quotes and backslashes hide braces and commas.
    {"'{a,b}'", {"{a,b}"}},
    {"\"{a,b}\"", {"{a,b}"}},
    {"\\{a,b}", {"{a,b}"}},
    {"{a\\,b}", {"{a,b}"}},
    {"{a,b\\}", {"{a,b}"}},
    {"{a,b\\}}", {"a", "b}"}},
    {"{a\\}b,c}", {"a}b", "c"}},
    {"{a'}'b,c}", {"a}b", "c"}},
    {"{a,'b,c'}", {"a", "b,c"}},
    {"{a'b,c'}", {"{ab,c}"}},
    {"\"{\"a,b}", {"{a,b}"}},
    {"{a,b\"}\"", {"{a,b}"}},
    {"{a\"\",b}", {"a", "b"}},
    {"$'{a,b}'", {"{a,b}"}},
    {"{a,$'b,c'}", {"a", "b,c"}},
    // "${...}" and substitutions take no part.
    {"\\${a,b}", {"$a", "$b"}},
    {"${x:-{a,b}}", {"{a,b}"}},
    {"${x}{a,b}", {"a", "b"}},
    {"{${x},b}", {"b"}},
    {"{a,b}$(printf %s q)", {"aq", "bq"}},
    {"{$(printf %s q),b}", {"q", "b"}},
    {"\"$(printf %s q)\"{a,b}", {"qa", "qb"}},
    // Sequences of numbers and of letters.
    {"{1..5}", {"1", "2", "3", "4", "5"}},
    {"{3..1}", {"3", "2", "1"}},
    {"{1..10..3}", {"1", "4", "7", "10"}},
    {"{10..1..3}", {"10", "7", "4", "1"}},
    {"{1..10..-3}", {"1", "4", "7", "10"}},
    {"{1..5..0}", {"1", "2", "3", "4", "5"}},
    {"{+1..3}", {"1", "2", "3"}},
    {"{-1..-3}", {"-1", "-2", "-3"}},
    {"{01..3}", {"01", "02", "03"}},
    {"{1..003}", {"001", "002", "003"}},
    {"{-3..03}", {"-3", "-2", "-1", "00", "01", "02", "03"}},
    {"{-05..3}", {"-05", "-04", "-03", "-02", "-01", "000", "001", "002", "003"}},
    {"{05..-3}", {"05", "04", "03", "02", "01", "00", "-1", "-2", "-3"}},
    {"{00..10..5}", {"00", "05", "10"}},
    {"{9223372036854775806..9223372036854775807}", {"9223372036854775806", "9223372036854775807"}},
    {"{a..e..2}", {"a", "c", "e"}},
    {"{e..a..2}", {"e", "c", "a"}},
    {"{a..a}", {"a"}},
    {"{Z..a}", {"Z", "[", "", "]", "^", "_", "`", "a"}},
    {"a{b..d}e", {"abe", "ace", "ade"}},
    {"{1..3}{a,b}", {"1a", "1b", "2a", "2b", "3a", "3b"}},
    {"{a..c}{,}", {"a", "a", "b", "b", "c", "c"}},
    // Sequences that are none.
    {"{1..99999999999999999999}", {"{1..99999999999999999999}"}},
    {"{x..y..}", {"{x..y..}"}},
    {"{'1'..3}", {"{1..3}"}},
    {"{a..9}", {"{a..9}"}},
    {"{1..2..3..4}", {"{1..2..3..4}"}},
    {"{a..}", {"{a..}"}},
    {"{..a}", {"{..a}"}},
    {"{a...c}", {"{a...c}"}},
    {"{ab..c}", {"{ab..c}"}},
    {"{a..}{b,c}", {"{a..}b", "{a..}c"}},
    {"{1..x}y{1..2}", {"{1..x}y1", "{1..x}y2"}},
};

} // namespace

TEST(BraceExpansion, WordsAsBashMakesThem) {
    std::vector<std::string> words;
    for (const auto &row : rows) {
        EXPECT_EQ(expandedValues(row.word), row.values) << row.word;
        words.emplace_back(row.word);
    }
    if (!testsupport::bashPath()) {
        GTEST_SKIP() << "bash is not installed";
    }
    const auto printed = bashValues(words);
    ASSERT_EQ(printed.size(), std::size(rows));
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(printed[i], rows[i].values) << "bash differs from the table: " << rows[i].word;
    }
}

// Random words made of the pieces that brace expansion reads, each compared with bash.
TEST(BraceExpansion, RandomWordsAsBashMakesThem) {
    if (!testsupport::bashPath()) {
        GTEST_SKIP() << "bash is not installed";
    }
    const std::string_view pieces[] = {
        "{",           "{",
        "{",           "}",
        "}",           "}",
        ",",           ",",
        "..",          "a",
        "b",           "z",
        "1",           "3",
        "-",           "0",
        "x",           "\\,",
        "\\{",         "'a,b'",
        "'}'",         "\"{\"",
        "\"a,}\"",     "${x}",
        "${x:-{a,b}}", "$(printf %s q)",
        "=",           ".",
        "A",           "Z",
        "..2",         "\\}",
    };
    std::mt19937 random(44);
    std::vector<std::string> words;
    for (int n = 0; n < 600; ++n) {
        std::string word;
        const int length = 1 + static_cast<int>(random() % 9);
        for (int k = 0; k < length; ++k) {
            word += pieces[random() % std::size(pieces)];
        }
        words.push_back(word);
    }
    const auto printed = bashValues(words);
    ASSERT_EQ(printed.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // A sequence of letters can make a lone backtick, which the expansion leaves to the
        // running shell.
        if (std::any_of(printed[i].begin(), printed[i].end(),
                        [](const std::string &v) { return v.find('`') != std::string::npos; })) {
            continue;
        }
        const auto mine = expandedValues(words[i]);
        ASSERT_TRUE(mine.has_value()) << words[i];
        EXPECT_EQ(*mine, printed[i]) << words[i];
    }
}

TEST(BraceExpansion, WordsBeyondTheLimitsAreNotRead) {
    EXPECT_EQ(shell::expandBraces(std::string_view("{1..1024}"))->size(), 1024u);
    EXPECT_FALSE(shell::expandBraces(std::string_view("{1..1025}")));
    // Longer than bash itself makes: the braces stand, as in bash.
    EXPECT_EQ(shell::expandBraces(std::string_view("{1..9223372036854775807}")),
              std::vector<std::string>{"{1..9223372036854775807}"});
    EXPECT_FALSE(shell::expandBraces(std::string_view("{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}"
                                                      "{a,b}{a,b}{a,b}")));
    EXPECT_FALSE(shell::expandBraces(std::string_view("{a,b}" + std::string(600000, 'x'))));
    EXPECT_EQ(shell::expandBraces(std::string_view("{a,b}" + std::string(600000, 'x')),
                                  {1024, std::size_t(2) << 20})
                  ->size(),
              2u);
    // Deep nesting, and open braces that no close brace answers, end in bounded work.
    EXPECT_FALSE(shell::expandBraces(std::string(100000, '{') + "a,b" + std::string(100000, '}')));
    std::string open;
    for (int i = 0; i < 200000; ++i) {
        open += "{a";
    }
    const auto many = shell::expandBraces(std::string_view(open));
    EXPECT_TRUE(!many || (many->size() == 1 && (*many)[0] == open));
}
