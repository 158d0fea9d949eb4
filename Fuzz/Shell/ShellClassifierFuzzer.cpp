// A line that runs X is classed at least as X alone: X is put after another command, after a
// here-document, after a cd, and inside every kind of substitution, and none of those lines may
// come out lower than X. A line with a substitution is never batchable. And real bash is the
// judge of what a line runs: each command bash reaches in a line (it is asked without running
// any) is classed no higher than the line.

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "Support/Bash.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

constexpr std::size_t maxInput = 1 << 20;
constexpr std::size_t maxComposed = 64 << 10;

// X inside backticks: the shell drops a backslash before "\" and "`" before it reads the
// inner command, so both are escaped first.
std::string inBackticks(std::string_view x) {
    std::string out = "echo `";
    for (const char c : x) {
        if (c == '\\' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    out += '`';
    return out;
}

[[noreturn]] void fail(const char *what, std::string_view line, PolicyRisk got, PolicyRisk alone) {
    std::fprintf(stderr, "%s: class %s, but the command alone is %s\n%.*s\n", what,
                 std::string(rawWire(got)).c_str(), std::string(rawWire(alone)).c_str(),
                 static_cast<int>(line.size()), line.data());
    std::abort();
}

// bash prints some redirections so that they read back otherwise: a here-document's operator
// and its delimiter with nothing between ("<< -x" as "<<-x", another operator and another
// delimiter), a substitution in a delimiter reformatted, a body moved into its substitution,
// a body cut short by the end of the text after a backslash, and "1>&word" without its 1
// (">&word", which sends standard error there too and expands a quoted word again).
bool bashPrintsOtherwise(std::string_view x) {
    if (x.find("1>&") != std::string_view::npos) {
        return true;
    }
    if (x.find("<<") == std::string_view::npos) {
        return false;
    }
    // A body that runs to the end of the text after a backslash is printed with a byte 0xff
    // after that backslash, which the body does not hold.
    std::size_t textEnd = x.size();
    while (textEnd > 0 && x[textEnd - 1] == '\n') {
        --textEnd;
    }
    std::size_t backslashes = 0;
    while (backslashes < textEnd && x[textEnd - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    if (backslashes % 2 == 1) {
        return true;
    }
    for (std::size_t at = x.find("<<"); at != std::string_view::npos; at = x.find("<<", at + 1)) {
        std::size_t k = at + 2;
        while (k < x.size() && (x[k] == ' ' || x[k] == '\t')) {
            ++k;
        }
        if (k > at + 2 && k < x.size() && x[k] == '-') {
            return true;
        }
        // The body of a here-document in a substitution that closes on its line
        // ("$(cat <<E) x", the body on the lines after) is printed inside the substitution,
        // before its ")": the word around it then holds the body's text, which the checks for
        // secret files read, where the line as written does not.
        const std::size_t newline = x.rfind('\n', at);
        const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        const std::size_t lineEnd = std::min(x.find('\n', at), x.size());
        const std::string_view before = x.substr(lineStart, at - lineStart);
        if ((before.find("$(") != std::string_view::npos ||
             before.find("<(") != std::string_view::npos ||
             before.find(">(") != std::string_view::npos) &&
            x.substr(at, lineEnd - at).find(')') != std::string_view::npos) {
            return true;
        }
        // bash prints a substitution in a delimiter in a form of its own, so the body ends
        // elsewhere when its print is read back.
        std::size_t end = k;
        while (end < x.size() && x[end] != ' ' && x[end] != '\t' && x[end] != '\n') {
            ++end;
        }
        const std::string_view delimiter = x.substr(k, end - k);
        if (delimiter.find("$(") != std::string_view::npos ||
            delimiter.find('`') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Whether the line gives a variable a value ("NAME=" anywhere): bash prints the commands it
// reaches before their expansions, and one whose words hold an expansion is then classed
// without the values the line gave.
bool assignsVariables(std::string_view line) {
    for (std::size_t i = line.find('='); i != std::string_view::npos; i = line.find('=', i + 1)) {
        if (i > 0 && (std::isalnum(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '_' ||
                      line[i - 1] == ']' || line[i - 1] == '+')) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > maxInput) {
        return 0;
    }
    const std::string_view x(reinterpret_cast<const char *>(data), size);
    // Each input takes one of the other readers and one line of each kind, so that an input
    // of a mebibyte is read only a few times.
    const std::size_t pick = std::hash<std::string_view>{}(x);

    // Any input: every reader is total.
    const PolicyRisk alone = ActionClassifier::bashClass(x);
    switch (pick % 4) {
    case 0:
        (void)ActionClassifier::segment(x);
        break;
    case 1:
        (void)ActionClassifier::matchesExclusion(x);
        break;
    case 2:
        (void)ActionClassifier::isBatchable(std::string(x));
        break;
    default:
        (void)ActionClassifier::classify(std::string("Bash"), std::nullopt, std::string(x),
                                         std::string("/r"));
        break;
    }

    // A line below the top class may hide nothing that bash runs.
    if (alone < PolicyRisk::d && testsupport::bashMayRead(x) && !bashPrintsOtherwise(x)) {
        const auto bash = testsupport::readWithBash(x);
        const bool values = assignsVariables(x);
        for (const auto &command : bash.commands) {
            if (values && command.find_first_of("$`") != std::string::npos) {
                continue;
            }
            if (const PolicyRisk reached = ActionClassifier::bashClass(command); reached > alone) {
                std::fprintf(stderr,
                             "bash reaches a command of class %s in a line of class %s:\n"
                             "%s\nthe line:\n%.*s\n",
                             std::string(rawWire(reached)).c_str(),
                             std::string(rawWire(alone)).c_str(), command.c_str(),
                             static_cast<int>(x.size()), x.data());
                std::abort();
            }
        }
    }

    // Only a command that bash reads whole can be put inside another one unchanged. Lines
    // built around the largest inputs would take the sanitizers longer than the time each
    // input is given, so those are only read.
    if (size > maxComposed) {
        return 0;
    }
    const auto reading = shell::read(x);
    if (!reading.complete || !reading.balanced || reading.tooDeep ||
        shell::commands(reading.script).empty()) {
        return 0;
    }
    const std::string after[] = {
        "echo ok\n" + std::string(x), "cat <<EOF\nhello\nEOF\n" + std::string(x),
        "cd sub\n" + std::string(x), // the cd may fail: X may still run where it started
    };
    const std::string &runsAfter = after[(pick / 4) % std::size(after)];
    if (const PolicyRisk got = ActionClassifier::bashClass(runsAfter); got < alone) {
        fail("a line that runs the command after another", runsAfter, got, alone);
    }
    // In a substitution a here-document's body ends at a line that starts with its delimiter
    // and holds a ")": such an X is read otherwise there, by bash as by the lexer.
    if (x.find("<<") != std::string_view::npos && x.find(')') != std::string_view::npos) {
        return 0;
    }
    const std::string inside[] = {
        "echo $(" + std::string(x) + "\n)",       "echo \"$(" + std::string(x) + "\n)\"",
        "X=$(" + std::string(x) + "\n)",          "cat <(" + std::string(x) + "\n)",
        "echo ${v:-$(" + std::string(x) + "\n)}", inBackticks(x),
    };
    const std::string &runsInside = inside[(pick / 8) % std::size(inside)];
    if (const PolicyRisk got = ActionClassifier::bashClass(runsInside); got < alone) {
        fail("a substitution that runs the command", runsInside, got, alone);
    }
    if (ActionClassifier::isBatchable(runsInside)) {
        std::fprintf(stderr, "a line with a substitution is batchable:\n%s\n", runsInside.c_str());
        std::abort();
    }
    return 0;
}
