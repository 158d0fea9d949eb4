// The shell lexer against bash's own reading: each table row says which commands bash runs
// (each a `touch` of a marker file) or which words it reads, and the rows are run under the
// real bash in a temporary folder to check that the table says what bash does.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include <gtest/gtest.h>
#include <set>

using namespace tarnwick;

namespace {

using Markers = std::set<std::string>;
using testsupport::bashPath;
using testsupport::runBash;

bool isAssignment(const shell::Word &word) {
    const auto equals = word.raw.find('=');
    return equals != std::string::npos && equals > 0 && !word.quoted;
}

void touchedByWords(const std::vector<const shell::Word *> &words, Markers &out) {
    std::size_t first = 0;
    while (first < words.size() && isAssignment(*words[first])) {
        ++first;
    }
    if (first < words.size() && words[first]->value == "touch") {
        for (std::size_t i = first + 1; i < words.size(); ++i) {
            out.insert(words[i]->value.str());
        }
    }
}

// The marker files that the lexer reads `touch` commands as creating, at every depth. A
// parenthesis (a subshell, or a pattern of `case`) also starts a command.
void touchedBy(const shell::Script &script, Markers &out) {
    for (const auto &span : shell::commands(script)) {
        std::vector<const shell::Word *> words;
        for (std::size_t i = span.first; i < span.last; ++i) {
            const auto &token = script.tokens[i];
            for (const auto &run : token.word.runs) {
                touchedBy(run, out);
            }
            if (token.kind == shell::TokenKind::word) {
                words.push_back(&token.word);
            } else if (token.kind == shell::TokenKind::paren) {
                touchedByWords(words, out);
                words.clear();
            }
        }
        touchedByWords(words, out);
    }
    for (const auto &token : script.tokens) {
        for (const auto &run : token.bodyRuns()) {
            touchedBy(run, out);
        }
    }
}

Markers touchedBy(std::string_view text) {
    Markers markers;
    touchedBy(shell::read(text).script, markers);
    return markers;
}

// Runs the script under bash in a fresh folder and lists the files it made.
Markers touchedByBash(std::string_view text) {
    testsupport::TempDir dir;
    const auto script = dir.write("script.sh", std::string(text));
    const auto folder = dir / "run";
    std::filesystem::create_directory(folder);
    EXPECT_GE(runBash({script.string()}, folder), 0);
    Markers made;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        made.insert(entry.path().filename().string());
    }
    return made;
}

std::string printable(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct RunRow {
    std::string_view script;
    Markers runs; // the commands bash runs
};

// Which commands bash runs: comments, here-documents, quoting, bytes and substitutions.
const RunRow runRows[] = {
    // A "#" that starts a word comments to the line end; quotes in it open nothing.
    {"touch a #'\ntouch b", {"a", "b"}},
    {"touch a # touch b", {"a"}},
    {"touch a#b", {"a#b"}},
    {"touch 'x'#y \\#z", {"x#y", "#z"}},
    {"touch a\\ #b; touch c", {"a #b", "c"}},
    {"touch a;#'\ntouch b", {"a", "b"}},
    // Bytes, not user-perceived characters: a mark or joiner after a quote, or CR LF, glues
    // nothing.
    {"touch ok\r\ntouch b", {"ok\r", "b"}},
    {"touch 'a'\u0301; touch b", {"a\u0301", "b"}},
    {"touch \"a\"\u200d; touch b", {"a\u200d", "b"}},
    {"touch 'a'\ufe0f|touch b", {"a\ufe0f", "b"}},
    // A here-document's body is data up to its delimiter; the lines after it are commands.
    {": <<EOF\ntouch no\nit's\nEOF\ntouch yes", {"yes"}},
    {": <<EOF\n$(touch sub)\n`touch tick`\n\\$(touch no)\nEOF\ntouch yes", {"sub", "tick", "yes"}},
    {": <<'EOF'\n$(touch no)\nEOF\ntouch yes", {"yes"}},
    {": <<E\"O\"F\n$(touch no)\nEOF\ntouch yes", {"yes"}},
    {": <<EOF\na\\\nEOF\ntouch body\nEOF\ntouch after", {"after"}},
    {": <<'EOF'\na\\\nEOF\ntouch after", {"after"}},
    {": <<-EOF\n\ttouch no\n\tEOF\ntouch yes", {"yes"}},
    {": <<A <<B\ntouch no\nA\ntouch no2\nB\ntouch yes", {"yes"}},
    {": <<EOF\nEOF \nEOF\r\nEOF\ntouch yes", {"yes"}},
    {": <<EOF; echo $(touch a\ntouch b)\ntouch no\nEOF\ntouch yes", {"a", "b", "yes"}},
    {": <<EOF; echo \"x\ny\"\ntouch no\nEOF\ntouch yes", {"yes"}},
    {"x=$(: <<EOF\ntouch no\nEOF\ntouch in); touch out", {"in", "out"}},
    // Substitutions run their commands, in and out of double quotes.
    {"echo $(touch a) \"$(touch b)\" '$(touch no)'", {"a", "b"}},
    {"echo `touch a` \"`touch b`\" '`touch no`'", {"a", "b"}},
    {"echo `echo \\`touch nested\\``", {"nested"}},
    {"cat <(touch a) >/dev/null", {"a"}},
    {"x=$(touch a) touch b", {"a", "b"}},
    {"echo ${x:-$(touch a)} \"${x:-`touch b`}\"", {"a", "b"}},
    {"echo \"${x:-'}'}\"; touch b", {"b"}},
    {"echo ${x:-\"}\"}; touch b", {"b"}},
    // In double quotes the word of "${x:-word}" keeps single quotes as characters.
    {"echo \"${x:-'$(touch a)'}\" \"${x-'`touch b`'}\" ${x:-'$(touch no)'}", {"a", "b"}},
    {"echo \"${x:='\\$(touch no)'}\"; touch b", {"b"}},
    {"echo $(( $(touch a; echo 1) + 1 ))", {"a"}},
    {"echo $((touch a); touch b)", {"a", "b"}},
    {"echo \"$(case x in x) touch a;; esac)\"", {"a"}},
    {"echo \"$(f() case x in x) touch a;; esac; f)\"", {"a"}},
    {"echo \"$(function g case x in x) touch b;; esac; g)\"", {"b"}},
    {"echo \"$(coproc case x in x) touch c;; esac; wait)\"", {"c"}},
    {"echo $(touch a # )\n)", {"a"}},
    {"echo $(echo \")\"; touch a)", {"a"}},
    // Quoting as bash has it.
    {"echo $'\\'' ; touch b", {"b"}},
    {"echo 'a\\' ; touch b", {"b"}},
    {"echo \"a\\\" ; touch no\"", {}},
    {"touch a\\\nb", {"ab"}},
    {"touch $'\\x61\\'b' \"c\\$d\" e'f'\"g\"", {"a'b", "c$d", "efg"}},
    // Operators.
    {"touch a |& touch b; false || touch c && touch d", {"a", "b", "c", "d"}},
    {"touch a 2>&-b; >&-touch c", {"a", "b", "c"}},
    {"touch a &>/dev/null; touch b 2>/dev/null c", {"a", "b", "c"}},
    {"case a in a) touch p;& b) touch q;;& *) touch r;; esac", {"p", "q", "r"}},
    {"(touch a; (touch b))", {"a", "b"}},
    // "{a[i]}" right before an operator names the descriptor's variable only where the
    // subscript is not empty and closes right before the "}"; elsewhere it is the command.
    {"{a[1]}>/dev/null touch a; {a[b[1]]}>/dev/null touch b; {a[$(echo 1)]}>/dev/null touch c",
     {"a", "b", "c"}},
    {"{a[]}>/dev/null touch no; {a[1][2]}>/dev/null touch no; {a[\\]}>/dev/null touch no; "
     "{a[[]}>/dev/null touch no; touch a",
     {"a"}},
    // A backslash-newline disappears wherever bash reads commands: inside operators, after
    // "$", in here-document operators and delimiters, in reserved words and descriptors; a
    // comment, single quotes and $'...' keep it.
    {"touch a <\\\n<EOF\ntouch no\nEOF\ntouch b", {"a", "b"}},
    {"touch a <<\\\n-EOF\n\ttouch no\n\tEOF\ntouch b", {"a", "b"}},
    {"touch a <<E\\\nOF\ntouch no\nEOF\ntouch b", {"a", "b"}},
    {"touch a <<EOF\ntouch no\nEO\\\nF\ntouch b", {"a", "b"}},
    {"touch a <<EOF\n\\\\\\\nEOF\ntouch no\nEOF\ntouch b", {"a", "b"}},
    {"touch a &\\\n& touch b", {"a", "b"}},
    {"touch a 2\\\n>/dev/null", {"a"}},
    {"touch a; 2147483648>/dev/null touch b; 0000000000003>/dev/null touch c", {"a", "c"}},
    {"echo $\\\n(touch a) $\\\n{x:-$(touch b)}", {"a", "b"}},
    {"echo $(\\\n(1<<2))\ntouch a", {"a"}},
    {"touch x $\\\n'\\''\ntouch a #'", {"x", "'", "a"}},
    {"touch $\\\n\"a\" b\\\n#c", {"a", "b#c"}},
    {"ca\\\nse x in x) touch a;; esac", {"a"}},
    {"touch a # \\\ntouch b", {"a", "b"}},
    {"touch 'a\\\nb' $'c\\\nd'", {"a\\\nb", "c\\\nd"}},
    {"echo `echo '\\\n'; touch b`", {"b"}},
    // $[...] is bash's older arithmetic expansion, and "((...))" an arithmetic command: a
    // "<<" in them is a shift.
    {"echo $[1<<2] \"$[1<<2]\"\ntouch a", {"a"}},
    {"echo $[ $(touch a) ]", {"a"}},
    {"((x=1<<2))\ntouch a", {"a"}},
    {"for ((i=0; i<<1; i++)); do :; done\ntouch a", {"a"}},
    {"((touch a); touch b)", {"a", "b"}},
    // Where bash ends a quote, an arithmetic expansion and a here-document in a substitution.
    {"echo $'\\c'; touch a", {"a"}},
    {"echo $'\\c\\''; touch a", {"a"}},
    {"echo $(( ${x:-}) ); touch a", {"a"}},
    {"echo $(( ${x:-$((1))} )); touch a", {"a"}},
    {"echo $(cat <<EOF\n)\nEOF\n); touch a", {"a"}},
    {"echo $(cat <<EOF)\nx\nEOF\ntouch a", {"a"}},
    {"echo \"$(cat <<EOF\n)\"\nEOF\n)\"; touch a", {"a"}},
    {"echo `cat <<EOF\n\\`\nEOF\n`; touch a", {"a"}},
    {"echo $(( ${x#\\}} + 1 )); touch a", {"a"}},
    {"echo $(cat <<'EOF'\n)\nEOF\n); touch a", {"a"}},
    {"x=$(cat <<EOF\nhi\nEOF); touch a", {"a"}},
    {"x=$(cat <<EOF\nEOF)\ntouch a\nEOF\n)", {"a"}},
    {"x=$(cat <<EOF\nEOF) ; touch a\ntouch b\nEOF\n)", {"a", "b"}},
    {"x=$(cat <<EOF\nEOF touch a)\ntouch b", {"a", "b"}},
    {"x=$(cat <<EOF\nEOF) touch a \\\nb\ntouch c", {"a", "b", "c"}},
    {"x=$(cat <<EOF\nEO\\\nF) touch a\ntouch b", {"a", "b"}},
    {"x=$(cat <<EOF\nEOF\\\n) touch a\ntouch b", {"a", "b"}},
    {"x=$(cat <<EOF\nab\\\nEOF) touch no\nEOF\n)\ntouch a", {"a"}},
    {"cat <(cat <<EOF\nEOF)\ntouch a\nEOF\n)", {"a"}},
    {"(cat <<EOF\nEOF)\ntouch no\nEOF\n)", {}},
    {"x=`cat <<EOF\nEOF`\ntouch a\nEOF\n`", {"a"}},
    {"echo $(( `echo ))` )); touch a", {"a"}},
    {"echo $(( ${x+'}'} 1 )); touch a", {"a"}},
    {"echo $(( ${x+\"}\"} 1 )); touch a", {"a"}},
    {"echo $(( ${x+'))'} 1 )); touch a", {"a"}},
    {"echo $(( ${x+$(echo ')')} 1 )); touch a", {"a"}},
    {"echo $(( ${x+\"$(echo \"}\")\"} 1 )); touch a", {"a"}},
    {"echo $(( ${x+\n} 1 )); touch a", {"a"}},
    {"echo $(( ${x+#} 1 )); touch a", {"a"}},
    {"echo $(( 1 + ${x+`echo \")\"`} 1 )); touch a", {"a"}},
    {"echo \"$(( ${x+'}'} 1 ))\"; touch a", {"a"}},
    {"echo $(( ${x+`echo }`} 1 )); touch a", {"a"}},
    {"echo $(( ${x+$'}'} 1 )); touch a", {"a"}},
    {"echo $(( ${x+\\}} 1 )); touch a", {"a"}},
};

} // namespace

TEST(ShellLexer, CommandsBashRuns) {
    const bool haveBash = bashPath() != nullptr;
    for (const auto &row : runRows) {
        EXPECT_EQ(touchedBy(row.script), row.runs) << printable(row.script);
        if (haveBash) {
            EXPECT_EQ(touchedByBash(row.script), row.runs) << "bash: " << printable(row.script);
        }
    }
    if (!haveBash) {
        GTEST_SKIP() << "bash is not installed; the table was checked against the lexer only";
    }
}

TEST(ShellLexer, WordsAsBashReadsThem) {
    struct Row {
        std::string_view words;
        std::vector<std::string> values;
    };
    const Row rows[] = {
        {"a'b'\"c\" x#y", {"abc", "x#y"}},
        {"\"a\\$b\\\"c\\\\d\\e\"", {"a$b\"c\\d\\e"}},
        {"'a\\' \\ b \\#x", {"a\\", " b", "#x"}},
        {"$'\\x41\\101\\u00e9\\'\\\\\\n' $\"tr\"", {"AA\u00e9'\\\n", "tr"}},
        {"$'\\c' $'x\\c' $'\\c\\\\' $'\\c\\'' $'\\c\\\\\\\\' $'\\cA'",
         {"\\c", "x\\c", "\x1c", "\x1c'", "\x1c\\", "\x01"}},
        {"a\\\nb '' \"it's\"", {"ab", "", "it's"}},
        // What $'...' gives ends at the first NUL it makes, however it is written.
        {"$'a\\0b'x $'a\\x00b'x $'a\\u0000b'x $'a\\c@b'x $'\\c $'\\c",
         {"ax", "ax", "ax", "ax", "c"}},
    };
    for (const auto &row : rows) {
        const auto reading = shell::read(row.words);
        std::vector<std::string> values;
        for (const auto &token : reading.script.tokens) {
            ASSERT_EQ(token.kind, shell::TokenKind::word) << row.words;
            values.push_back(token.word.value.str());
        }
        EXPECT_EQ(values, row.values) << row.words;
        if (!bashPath()) {
            continue;
        }
        testsupport::TempDir dir;
        const auto script = dir.write("words.sh", "printf '[%s]' " + std::string(row.words) + "\n");
        const auto output = dir / "out";
        ASSERT_EQ(runBash({script.string()}, dir.path(), &output), 0) << row.words;
        std::string expected;
        for (const auto &v : row.values) {
            expected += "[" + v + "]";
        }
        EXPECT_EQ(testsupport::readFile(output), expected) << "bash: " << row.words;
    }
}

TEST(ShellLexer, OperatorsAndRedirections) {
    const auto shape = [](std::string_view line) {
        std::vector<std::string> out;
        for (const auto &token : shell::read(line).script.tokens) {
            out.push_back(token.kind == shell::TokenKind::word
                              ? token.word.value.str()
                              : std::string(token.fd()) + std::string(token.op) + "[" +
                                    token.word.value.str() + "]");
        }
        return out;
    };
    const std::vector<std::string> expected{"a",    "2>[x]", "{fd}>&[-]", "<<<[$y]", "&>>[z]",
                                            "|&[]", "b",     ";;&[]",     "c"};
    EXPECT_EQ(shape("a 2>x {fd}>&- <<<\"$y\" &>>z |& b ;;& c"), expected);
    EXPECT_TRUE(shell::read("a 2>x {fd}>&- <<<\"$y\" &>>z |& b ;;& c").complete);
    // The same operators with a backslash-newline inside each of them.
    EXPECT_EQ(shape("a 2\\\n>x {f\\\nd}>\\\n&- <\\\n<\\\n<\"$y\" &\\\n>\\\n>z |\\\n& b "
                    ";\\\n;\\\n& c"),
              expected);
    EXPECT_EQ(shape("a |\\\n| b &\\\n& c >\\\n| d"),
              (std::vector<std::string>{"a", "||[]", "b", "&&[]", "c", ">|[d]"}));
}

TEST(ShellLexer, CompleteAsBashParses) {
    struct Row {
        std::string_view script;
        bool complete;
        bool balanced = true;
    };
    const Row rows[] = {
        {"echo 'a", false},
        {"echo \"a", false},
        {"echo $(ls", false},
        {"echo `ls", false},
        {"echo ${x", false},
        {"echo $'a", false},
        {"echo a >", false},
        {"echo a > #x", false},
        {"ls )", true, false},
        {"(ls", false},
        {"case x in a) ls", false},
        {"echo $(case x in a) ls )", false},
        {"echo ')' \"(\" \\( # (", true},
        {"echo $(echo ')'; (ls))", true},
        {"cat <<EOF\n$(ls\nEOF\n", true}, // the body ends first; its expansion fails later
    };
    for (const auto &row : rows) {
        const auto reading = shell::read(row.script);
        EXPECT_EQ(reading.complete, row.complete) << printable(row.script);
        EXPECT_EQ(reading.balanced, row.balanced) << printable(row.script);
        if (!bashPath()) {
            continue;
        }
        testsupport::TempDir dir;
        const auto script = dir.write("check.sh", std::string(row.script));
        EXPECT_EQ(runBash({"-n", script.string()}, dir.path()) == 0, row.complete && row.balanced)
            << "bash -n: " << printable(row.script);
    }
}

TEST(ShellLexer, DeepNestingStopsReading) {
    std::string deep;
    for (int i = 0; i < shell::maxNesting + 1; ++i) {
        deep += "$(";
    }
    const auto reading = shell::read(deep + "rm -rf ~");
    EXPECT_TRUE(reading.tooDeep);
    EXPECT_FALSE(reading.complete);
    // Nesting within the limit is read to the end.
    std::string nested = "touch a";
    for (int i = 0; i < 8; ++i) {
        nested = "echo \"$(" + nested + ")\"";
    }
    EXPECT_EQ(touchedBy(nested), (Markers{"a"}));
}

// In a substitution a here-document can end inside a line ("A) ..."); when more bodies follow,
// bash reads them from the next line and that line's rest only after them. Such a line is not
// read on, and is classed as the top class.
TEST(ShellLexer, TextReadOutOfOrderStopsReading) {
    const std::string outOfOrder = "x=$(cat <<A <<B\nA) touch a\nbody\nB\ntouch b\n)";
    const auto reading = shell::read(outOfOrder);
    EXPECT_TRUE(reading.tooDeep);
    EXPECT_EQ(ActionClassifier::bashClass(outOfOrder), PolicyRisk::d);
    if (bashPath()) {
        EXPECT_EQ(touchedByBash(outOfOrder), (Markers{"a", "b"}));
    }
    // With the body ended on a line of its own, or as the last body, the line is read through.
    EXPECT_FALSE(shell::read("x=$(cat <<A <<B\nA\nB\n) ; touch a").tooDeep);
    EXPECT_EQ(touchedBy("x=$(cat <<A\nA) touch a\ntouch b"), (Markers{"a", "b"}));
}

// Text that bash evaluates a second time runs the command substitutions in it although the
// line quotes them: a value expanded as a prompt, and an array subscript in a variable's name
// or in a value that arithmetic reads. bash runs each row's `touch`, and the classifier
// counts it as a command it cannot see.
TEST(ShellLexer, TextThatBashEvaluatesAgainRunsItsSubstitutions) {
    const std::string_view rows[] = {
        "x='$(touch a)'; echo \"${x@P}\"",
        "x='a[$(touch a)]'; echo $((x))",
        "printf -v x %s 'a[$(touch a)]'; echo $((x))",
        "printf -v 'x[$(touch a)]' %s 1",
        "test -v 'x[`touch a`]'",
        // The text may come from where the line does not show it ("$_" is the last word of
        // the command before), and arithmetic evaluates the values of the names it reads.
        "true 'a[$(touch a)]'; echo $((_))",
        "true 'a[$(touch a)]'; echo $(( $_ + 1 ))",
        "true 'a[$(touch a)]'; echo ${!_}",
        "true 'a[$(touch a)]'; echo ${b[_]}",
        "true 'a[$(touch a)]'; echo ${PWD:_:1}",
        "true 'a[$(touch a)]'; printf -v \"$_\" %s 1",
        "true 'a[$(touch a)]'; test -v \"$_\"",
        "echo ${x:='a[$(touch a)]'} $((x))",
        // Single quotes in arithmetic and in a subscript hide nothing from it.
        "echo $(( '$(touch a)' ))",
        "echo ${a['$(touch a)']}",
        // The quoted target of ">&" is expanded a second time, and the subscript of a
        // descriptor's variable is evaluated.
        "echo hi >&'$(touch a)'",
        "true '$(touch a)'; echo hi >&\"$_\"",
        "echo hi {b['$(touch a)']}>/dev/null",
        "true 'a[$(touch a)]'; echo hi {b[_]}>/dev/null",
    };
    for (const auto row : rows) {
        EXPECT_EQ(ActionClassifier::bashClass(row), PolicyRisk::d) << row;
        EXPECT_FALSE(ActionClassifier::isBatchable(std::string(row))) << row;
        if (bashPath()) {
            EXPECT_EQ(touchedByBash(row), (Markers{"a"})) << "bash: " << row;
        }
    }
    for (const auto prompt : {"echo ${x@P}", "echo \"${a[1]@P}\"", "echo ${!x@P} ${@@P}"}) {
        EXPECT_TRUE(shell::runsSubstitutions(shell::read(prompt).script)) << prompt;
    }
    EXPECT_FALSE(shell::runsSubstitutions(shell::read("echo ${x@Q} ${y:-@P}").script));
    // Expansions that evaluate nothing the line does not show stay as they were.
    for (const auto plain : {"echo $((1 + 2)) $((0x1f)) $((16#ff)) $((2#101))",
                             "echo ${!x*} ${!a[@]} ${#x} ${x:-1} ${x: -1} ${a[0]} ${a[@]}",
                             "echo ${x:=1} {fd}>/dev/null {a[0]}>/dev/null >&2 >&$x"}) {
        EXPECT_FALSE(shell::runsSubstitutions(shell::read(plain).script)) << plain;
    }
}

// The fuzz targets' judge: bash names the commands it reaches, as it prints them (an ANSI-C
// quoted word already decoded), and runs none of them, not even a compound command's
// redirection.
TEST(ShellLexer, BashNamesTheCommandsItReachesWithoutRunningThem) {
    if (!bashPath()) {
        GTEST_SKIP() << "bash is not installed";
    }
    testsupport::TempDir dir;
    const std::string marker = (dir / "made").string();
    const auto reading = testsupport::readWithBash(
        "touch " + marker + "; echo $(touch " + marker + ") >" + marker + "\ncat <<EOF\n$(touch " +
        marker + ")\nEOF\n{ :; } >" + marker + "\nx=$'a\\tb' 'it'\\''s'");
    ASSERT_TRUE(reading.available);
    EXPECT_TRUE(reading.finished);
    EXPECT_EQ(reading.commands,
              (std::vector<std::string>{
                  "touch " + marker, "echo $(touch " + marker + ") > " + marker,
                  "cat <<EOF\n$(touch " + marker + ")\nEOF\n", "x='a\tb' 'it'\\''s'"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Words keep their bytes whether they lie in place or in a block of their own, and through
// every copy, move and assignment, including one from a slice of the word itself.
TEST(ShellLexer, WordTextKeepsItsBytes) {
    using shell::CompactText;
    const std::string texts[] = {"", "a", std::string("ab\0cdef", 7), "abcdefgh",
                                 std::string(300, 'x') + std::string(1, '\0')};
    for (const auto &text : texts) {
        for (const auto &other : texts) {
            CompactText t(text);
            EXPECT_EQ(t.view(), text);
            EXPECT_EQ(t.size(), text.size());
            EXPECT_EQ(t.empty(), text.empty());
            CompactText copy(t);
            CompactText assigned(other);
            assigned = t;
            EXPECT_EQ(assigned, copy);
            CompactText moved(std::move(copy));
            EXPECT_EQ(moved.view(), text);
            EXPECT_TRUE(copy.empty());
            assigned = CompactText(other);
            assigned = std::move(moved);
            EXPECT_EQ(assigned.view(), text);
            const CompactText &same = assigned;
            assigned = same;
            EXPECT_EQ(assigned.view(), text);
            if (!text.empty()) {
                assigned = assigned.substr(1);
                EXPECT_EQ(assigned.view(), text.substr(1));
            }
        }
    }
}

// A copied script holds its own here-document bodies and descriptors.
TEST(ShellLexer, CopiedTokensHoldTheirOwnExtras) {
    shell::Script copy;
    {
        const auto reading = shell::read("cat 2>err <<EOF\nbody $(touch x) long enough\nEOF\n");
        copy = reading.script;
    }
    std::vector<std::string> seen;
    for (const auto &token : copy.tokens) {
        if (!token.fd().empty()) {
            seen.push_back("fd " + token.fd().str());
        }
        for (const auto &body : token.bodies()) {
            seen.push_back("body " + body + std::to_string(token.bodyRuns().size()));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"fd 2", "body body $(touch x) long enough\n1"}));
}
