/*
 * Turns one shell word into the list of words its brace groups stand for. Expander splits the text
 * at the first valid group into preamble, amble and postamble, expands the amble as a comma list
 * or a sequence, and crosses the parts together, recursing into the list items and the postamble.
 * The scanner and the word builders draw on one step budget; running out sets a failed flag, which
 * has to be checked before a scan result is used. The string overload of expandBraces yields raw
 * text, and the Word overload sends each of those results through the lexer again.
 */
#include "TarnwickProtocol/Hooks/BraceExpansion.h"

#include "TarnwickProtocol/Hooks/ShellLexer.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarnwick::shell {

namespace {

using Words = std::vector<std::string>;

// Braces nested deeper than this are not read.
constexpr int maxNesting = 64;

// The end of the text counts as blank. gobble relies on this: it reads text[i + 1] only after this
// test has shown that the position exists.
bool isBraceWhitespace(std::string_view text, std::size_t i) {
    return i >= text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// strtoimax over a text that need not end in a NUL byte: the value, and how many bytes it
// read (0 when none), with `range` set when it overflowed.
struct Parsed {
    std::intmax_t value = 0;
    std::size_t used = 0;
    bool range = false;
};

Parsed parseNumber(std::string_view text) {
    // strtoimax needs a closing NUL, so a copy is parsed. errno is cleared first because a
    // successful call leaves it alone, and an old ERANGE would pass for an overflow here.
    const std::string copy(text);
    char *end = nullptr;
    errno = 0;
    Parsed parsed;
    parsed.value = std::strtoimax(copy.c_str(), &end, 10);
    parsed.range = errno == ERANGE;
    parsed.used = static_cast<std::size_t>(end - copy.c_str());
    return parsed;
}

// bash's legal_number: the whole text is a number, blanks after it allowed.
std::optional<std::intmax_t> legalNumber(std::string_view text) {
    const Parsed parsed = parseNumber(text);
    if (parsed.range || parsed.used == 0) {
        return std::nullopt;
    }
    // "12 " stops at 2 and the blank is stepped over, giving 12; "12x" stops at 2 of 3 bytes and
    // is no number.
    std::size_t i = parsed.used;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (text.empty() || i != text.size()) {
        return std::nullopt;
    }
    return parsed.value;
}

std::intmax_t negated(std::intmax_t n) {
    // bash negates the step in intmax_t; the smallest one stays what it is.
    return n == INTMAX_MIN ? n : -n;
}

bool addOverflows(std::intmax_t a, std::intmax_t b) {
    std::intmax_t sum = 0;
    return __builtin_add_overflow(a, b, &sum);
}

class Expander {
public:
    // The text is read a bounded number of times over, and the words made are copied a
    // bounded number of times over.
    explicit Expander(const BraceLimits &limits, std::size_t textSize)
        : limits_(limits), stepsLeft_(64 * textSize + 4 * limits.maxBytes + 4096) {}

    // bash's brace_expand: the words of `text`, or nothing when they are too many to read.
    std::optional<Words> expand(std::string_view text, int depth);

private:
    // none means the amble is no valid sequence and its braces stay as text, while tooMany makes
    // the whole expansion give up.
    enum class Sequence : std::uint8_t { none, words, tooMany };

    // bash's brace_gobbler: from `i`, the position of `satisfy` standing outside quotes, "${",
    // substitutions and nested braces (a "}" only once a "," or ".." was seen at that level),
    // or npos.
    std::size_t gobble(std::string_view text, std::size_t i, char satisfy);
    std::optional<Words> expandAmble(std::string_view amble, int depth);
    Sequence expandSequence(std::string_view amble, Words &out);
    Sequence makeSequence(std::intmax_t start, std::intmax_t end, std::intmax_t step, int type,
                          int width, Words &out);
    bool cross(Words &into, const Words &tails);
    // Charges work to the budget shared by all recursion levels. Once it runs short, failed_ stays
    // set and the budget stays at zero, so the calls still on the stack unwind with nothing
    // instead of a partial list.
    bool spend(std::size_t steps) {
        if (steps > stepsLeft_) {
            stepsLeft_ = 0;
            failed_ = true;
            return false;
        }
        stepsLeft_ -= steps;
        return true;
    }

    // Held by reference, so the limits must outlive the Expander.
    const BraceLimits &limits_;
    std::size_t stepsLeft_;
    bool failed_ = false;
};

std::size_t Expander::gobble(std::string_view text, std::size_t i, char satisfy) {
    int level = 0;
    char quoted = 0;
    bool passNext = false;
    // A close brace needs a separator seen first, so that search starts at 0; the other searches
    // start at 1 and pass the test at once. In "{a},b}" the first "}" is passed over and the last
    // one closes the group, with "a},b" as its amble.
    int commas = satisfy == '}' ? 0 : 1;
    const std::size_t n = text.size();
    while (i < n) {
        if (!spend(1)) {
            return std::string_view::npos;
        }
        const char c = text[i];
        if (passNext) {
            passNext = false;
            ++i;
            continue;
        }
        if (c == '\\' && (quoted == 0 || quoted == '"' || quoted == '`')) {
            passNext = true;
            ++i;
            continue;
        }
        // "${...}" is read like "\{...}".
        if (c == '$' && i + 1 < n && text[i + 1] == '{' && quoted != '\'') {
            // The brace is skipped on the next round, so the level is raised here for the matching
            // "}" to lower. Inside quotes that "}" is skipped as quoted text, and raising the
            // level would leave it unbalanced.
            passNext = true;
            ++i;
            if (quoted == 0) {
                ++level;
            }
            continue;
        }
        bool substitution = false;
        if (quoted) {
            if (c == quoted) {
                quoted = 0;
            }
            // Within double quotes a "$(" is still jumped over whole, since a quote inside the
            // substitution must not end the outer one.
            substitution = quoted == '"' && c == '$' && i + 1 < n && text[i + 1] == '(';
            if (!substitution) {
                ++i;
                continue;
            }
        } else if (c == '"' || c == '\'' || c == '`') {
            quoted = c;
            ++i;
            continue;
        } else {
            substitution = (c == '$' || c == '<' || c == '>') && i + 1 < n && text[i + 1] == '(';
        }
        if (substitution) {
            // i + 2 is just past the opening parenthesis. The skipped bytes are charged too, as
            // rescanning them costs time on every pass.
            const std::size_t end = substitutionEnd(text, i + 2);
            if (!spend(end - i)) {
                return std::string_view::npos;
            }
            i = end;
            continue;
        }
        if (c == satisfy && level == 0 && commas > 0) {
            // An open brace with blanks on both sides, or followed by a close brace, opens
            // nothing.
            if (c == '{' && (i == 0 || isBraceWhitespace(text, i - 1)) &&
                (isBraceWhitespace(text, i + 1) || text[i + 1] == '}')) {
                // Stepping on without raising the level keeps a literal "{}" or a lone "{" from
                // hiding a real group that follows.
                ++i;
                continue;
            }
            return i;
        }
        if (c == '{') {
            ++level;
        } else if (c == '}' && level > 0) {
            --level;
        } else if (satisfy == '}' && c == ',' && level == 0) {
            ++commas;
        } else if (satisfy == '}' && level == 0 && text.substr(i, 2) == ".." &&
                   (i + 2 >= n || text[i + 2] != satisfy)) {
            ++commas;
        }
        ++i;
    }
    return std::string_view::npos;
}

// Replaces `into` with every head joined to every tail, heads varying slowest: {a, b} crossed with
// {1, 2} gives a1, a2, b1, b2. `into` is left as it was when a limit is hit. The word count is
// tested before anything is reserved.
bool Expander::cross(Words &into, const Words &tails) {
    if (into.size() * tails.size() > limits_.maxWords) {
        return false;
    }
    std::size_t bytes = 0;
    Words crossed;
    crossed.reserve(into.size() * tails.size());
    for (const auto &head : into) {
        for (const auto &tail : tails) {
            bytes += head.size() + tail.size();
            if (bytes > limits_.maxBytes || !spend(head.size() + tail.size())) {
                return false;
            }
            crossed.push_back(head + tail);
        }
    }
    into = std::move(crossed);
    return true;
}

std::optional<Words> Expander::expand(std::string_view text, int depth) {
    // Depth grows for list items and for each postamble alike, so a long row of groups such as
    // "{1..1}{1..1}" reaches the bound as well as deep nesting does.
    if (depth > maxNesting || failed_) {
        return std::nullopt;
    }
    // The first open brace that a valid close brace answers.
    std::size_t open = 0;
    std::size_t close = std::string_view::npos;
    std::size_t from = 0;
    while (true) {
        // An open brace without a valid close is left as text and the search resumes one byte
        // after it. In "{a{b,c}" the first brace finds no partner, so the second opens the group
        // and "{a" becomes the preamble. failed_ is tested before npos because a spent budget also
        // returns npos.
        open = gobble(text, from, '{');
        if (failed_) {
            return std::nullopt;
        }
        if (open == std::string_view::npos) {
            return Words{std::string(text)};
        }
        close = gobble(text, open + 1, '}');
        if (failed_) {
            return std::nullopt;
        }
        if (close != std::string_view::npos) {
            break;
        }
        from = open + 1;
    }
    const std::string_view amble = text.substr(open + 1, close - open - 1);
    const std::string_view postamble = text.substr(close + 1);

    // Only a backslash hides a comma from this test; quotes hide it when the amble is split.
    bool comma = false;
    for (std::size_t j = 0; j < amble.size(); ++j) {
        if (amble[j] == '\\') {
            ++j;
        } else if (amble[j] == ',') {
            comma = true;
            break;
        }
    }
    Words tack;
    if (comma) {
        auto parts = expandAmble(amble, depth + 1);
        if (!parts) {
            return std::nullopt;
        }
        tack = std::move(*parts);
    } else {
        switch (expandSequence(amble, tack)) {
        case Sequence::tooMany:
            return std::nullopt;
        case Sequence::words:
            break;
        case Sequence::none:
            // Nothing is left that could expand, so the text stands unchanged as one word,
            // preamble included.
            if (postamble.empty()) {
                return Words{std::string(text)};
            }
            // The braces stand for themselves, and what follows may still expand.
            tack = {std::string(text.substr(open, close - open + 1))};
            break;
        }
    }
    // For "a{b,c}d" this starts as "a", becomes "ab" and "ac" with the amble, and "abd" and "acd"
    // with the postamble. An empty preamble still gives one empty word, without which the product
    // would be empty.
    Words result{std::string(text.substr(0, open))};
    if (!cross(result, tack)) {
        return std::nullopt;
    }
    if (!postamble.empty()) {
        auto tails = expand(postamble, depth + 1);
        if (!tails || !cross(result, *tails)) {
            return std::nullopt;
        }
    }
    return result;
}

// Splits at the commas outside quotes and nested braces and expands each piece in order, so
// "a,b{1,2}" gives a, b1, b2. An empty piece yields an empty word: "a," gives "a" and "". Keeping
// it matters, since "x{a,}" must yield both "xa" and "x".
std::optional<Words> Expander::expandAmble(std::string_view amble, int depth) {
    Words result;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = gobble(amble, start, ',');
        if (failed_) {
            return std::nullopt;
        }
        const std::size_t end = comma == std::string_view::npos ? amble.size() : comma;
        auto partial = expand(amble.substr(start, end - start), depth);
        if (!partial || result.size() + partial->size() > limits_.maxWords) {
            return std::nullopt;
        }
        result.insert(result.end(), std::make_move_iterator(partial->begin()),
                      std::make_move_iterator(partial->end()));
        if (comma == std::string_view::npos) {
            return result;
        }
        start = comma + 1;
    }
}

// The types of the two ends of a sequence, as bash names them.
constexpr int typeInt = 1;
constexpr int typeChar = 2;
constexpr int typeBad = 3;
constexpr int typePaddedInt = 4;

// bash's expand_seqterm: "{x..y}" or "{x..y..step}" of numbers or of single letters.
Expander::Sequence Expander::expandSequence(std::string_view amble, Words &out) {
    // The first ".." parts the left end from the rest, so a step, if there is one, is still in
    // rhs: "1..10..2" gives "1" and "10..2".
    const std::size_t dots = amble.find("..");
    if (dots == std::string_view::npos) {
        return Sequence::none;
    }
    const std::string_view lhs = amble.substr(0, dots);
    const std::string_view rhs = amble.substr(dots + 2);
    if (lhs.empty() || rhs.empty()) {
        return Sequence::none;
    }
    const auto left = legalNumber(lhs);
    int lhsType = left ? typeInt : (isAsciiLetter(lhs[0]) && lhs.size() == 1 ? typeChar : typeBad);

    int rhsType = typeBad;
    std::intmax_t right = 0;
    std::size_t ep = 0; // where the right end stops, in rhs
    if (isDigit(rhs[0]) ||
        ((rhs[0] == '+' || rhs[0] == '-') && rhs.size() > 1 && isDigit(rhs[1]))) {
        // legalNumber would refuse a right end with a step behind it, so the number is parsed as a
        // prefix, and what follows must begin with a dot.
        const Parsed parsed = parseNumber(rhs);
        rhsType = typeInt;
        right = parsed.value;
        ep = parsed.used;
        if (parsed.range || (ep < rhs.size() && rhs[ep] != '.')) {
            rhsType = typeBad;
        }
    } else if (isAsciiLetter(rhs[0]) && (rhs.size() == 1 || rhs[1] == '.')) {
        rhsType = typeChar;
        ep = 1;
    }
    std::intmax_t step = 1;
    std::size_t rhsLength = rhs.size();
    if (rhsType != typeBad) {
        const std::size_t stepStart = ep;
        bool range = false;
        // With rhs "10..2", ep moves from 2 to 5, the full length, and the step is 2. Leftover
        // text such as "10..x" or "10.." leaves ep short of the end and makes the term invalid.
        if (ep + 2 < rhs.size() && rhs[ep] == '.' && rhs[ep + 1] == '.') {
            const Parsed parsed = parseNumber(rhs.substr(ep + 2));
            step = parsed.value;
            range = parsed.range;
            ep += 2 + parsed.used;
        }
        if (ep != rhs.size() || range) {
            rhsType = typeBad;
        }
        // The width below counts the right end without its step, so "{1..5..010}" is not padded.
        rhsLength = stepStart;
    }
    // Both ends must be of one kind, so "{a..3}" stays as text. This has to come before the padded
    // type is assigned, which would no longer equal a plain number.
    if (lhsType != rhsType || lhsType == typeBad) {
        return Sequence::none;
    }
    std::intmax_t first = 0;
    std::intmax_t last = 0;
    int width = 0;
    if (lhsType == typeChar) {
        first = static_cast<unsigned char>(lhs[0]);
        last = static_cast<unsigned char>(rhs[0]);
        width = 1;
    } else {
        first = *left;
        last = right;
        const auto lhsLength = static_cast<int>(std::min<std::size_t>(lhs.size(), INT_MAX));
        const auto rhsL = static_cast<int>(std::min<std::size_t>(rhsLength, INT_MAX));
        // A leading zero on either end pads the whole sequence to the longer end, sign included:
        // "{01..100}" starts with 001, and "{-01..1}" gives -01, 000, 001. A lone "0" asks for no
        // padding.
        if (lhsLength > 1 && lhs[0] == '0') {
            width = lhsLength, lhsType = typePaddedInt;
        }
        if (lhsLength > 2 && lhs[0] == '-' && lhs[1] == '0') {
            width = lhsLength, lhsType = typePaddedInt;
        }
        if (rhsL > 1 && rhs[0] == '0' && width < rhsL) {
            width = rhsL, lhsType = typePaddedInt;
        }
        if (rhsL > 2 && rhs[0] == '-' && rhs[1] == '0' && width < rhsL) {
            width = rhsL, lhsType = typePaddedInt;
        }
        if (width < lhsLength && lhsType == typePaddedInt) {
            width = lhsLength;
        }
        if (width < rhsL && lhsType == typePaddedInt) {
            width = rhsL;
        }
    }
    return makeSequence(first, last, step, lhsType, width, out);
}

// bash's mkseq.
Expander::Sequence Expander::makeSequence(std::intmax_t start, std::intmax_t end,
                                          std::intmax_t step, int type, int width, Words &out) {
    if (step == 0) {
        step = 1;
    }
    // The written sign of the step is overridden by the direction of the ends: "{5..1..2}" gives
    // 5, 3, 1 and "{1..5..-2}" gives 1, 3, 5.
    if ((start > end && step > 0) || (start < end && step < 0)) {
        step = negated(step);
    }
    // bash refuses a sequence whose span or length would overflow, and the braces stand.
    const __int128 span = static_cast<__int128>(end) - start;
    if (span < static_cast<__int128>(INTMAX_MIN) + 3 ||
        span > static_cast<__int128>(INTMAX_MAX) - 2) {
        return Sequence::none;
    }
    // 128-bit arithmetic keeps these negations from overflowing.
    const __int128 magnitude = span < 0 ? -span : span;
    const __int128 stride = step < 0 ? -static_cast<__int128>(step) : step;
    // The smallest step keeps its sign when negated, and bash divides by it as it is.
    const __int128 count = step == INTMAX_MIN ? 0 : magnitude / stride;
    if (count > INT_MAX - 3) {
        return Sequence::none;
    }
    // count is the number of steps, one less than the words: "{1..10..3}" has 9 / 3 = 3 steps and
    // the four words 1, 4, 7, 10. With a limit of 1024, "{1..1024}" still passes and "{1..1025}"
    // does not.
    if (static_cast<std::size_t>(count) + 1 > limits_.maxWords) {
        return Sequence::tooMany;
    }
    std::size_t bytes = 0;
    std::intmax_t n = start;
    while (true) {
        // The start is emitted before the end is tested, so equal ends give one word.
        std::string item;
        if (type == typeInt) {
            item = std::to_string(n);
        } else if (type == typePaddedInt) {
            // bash prints it as an int.
            const int value = static_cast<int>(static_cast<std::uint32_t>(n));
            // The first call measures the text, and the extra byte holds the NUL that the second
            // call writes and pop_back removes.
            const int length = std::snprintf(nullptr, 0, "%0*d", width, value);
            item.resize(static_cast<std::size_t>(length) + 1);
            std::snprintf(item.data(), item.size(), "%0*d", width, value);
            item.pop_back();
        } else {
            item.assign(1, static_cast<char>(n));
        }
        bytes += item.size();
        if (bytes > limits_.maxBytes || !spend(item.size())) {
            return Sequence::tooMany;
        }
        out.push_back(std::move(item));
        // Checked before the addition because signed overflow is undefined. A sequence ending at
        // INTMAX_MAX stops here, as its next value cannot be held.
        if (addOverflows(n, step)) {
            break;
        }
        n += step;
        if ((step < 0 && n < end) || (step > 0 && n > end)) {
            break;
        }
    }
    return Sequence::words;
}

} // namespace

bool mayExpandBraces(std::string_view raw) {
    return raw.find('{') != std::string_view::npos;
}

std::optional<std::vector<std::string>> expandBraces(std::string_view raw,
                                                     const BraceLimits &limits) {
    if (!mayExpandBraces(raw)) {
        return Words{std::string(raw)};
    }
    Expander expander(limits, raw.size());
    return expander.expand(raw, 0);
}

std::optional<std::vector<Word>> expandBraces(const Word &word, const BraceLimits &limits) {
    if (!mayExpandBraces(word.raw)) {
        return std::vector<Word>{word};
    }
    auto raws = expandBraces(std::string_view(word.raw), limits);
    if (!raws) {
        return std::nullopt;
    }
    // Nothing expanded, so the word is returned as first read and needs no second reading.
    if (raws->size() == 1 && (*raws)[0] == word.raw) {
        return std::vector<Word>{word};
    }
    std::vector<Word> words;
    words.reserve(raws->size());
    for (auto &raw : *raws) {
        if (raw.empty()) {
            continue; // an unquoted empty word is dropped
        }
        // A backslash that escapes nothing at the end of the word is removed as a quote is.
        const std::size_t last = raw.find_last_not_of('\\');
        // Backslashes pair up from the left, so an odd run at the end leaves one with nothing to
        // escape. A word made up of backslashes alone counts in full.
        const std::size_t trailing = raw.size() - (last == std::string::npos ? 0 : last + 1);
        const bool loneBackslash = trailing % 2 == 1;
        // Read behind a plain byte, so that a word that now begins with "#" is no comment.
        const std::string text = "x" + raw.substr(0, raw.size() - (loneBackslash ? 1 : 0));
        Reading reading = read(text);
        auto &tokens = reading.script.tokens;
        Word expanded;
        if (tokens.size() == 1 && tokens[0].kind == TokenKind::word && reading.complete &&
            tokens[0].word.raw.starts_with('x')) {
            // The added "x" is taken off the value again, and raw is restored from the expansion
            // because the text just read had the extra byte and may have lost a backslash.
            expanded = std::move(tokens[0].word);
            expanded.raw = raw;
            expanded.value = expanded.value.substr(1);
            expanded.quoted = expanded.quoted || loneBackslash;
            // A quoted empty word is a real argument and stays.
            if (expanded.value.empty() && !expanded.quoted) {
                continue;
            }
        } else {
            // Text bash would read otherwise than as one word: only the running shell knows.
            expanded.raw = raw;
            // Moved only after raw has been copied above; the other order would leave expanded.raw
            // without its text.
            expanded.value = std::move(raw);
            expanded.quoted = true;
            expanded.expands = true;
        }
        words.push_back(std::move(expanded));
    }
    return words;
}

} // namespace tarnwick::shell
