#include "TarnwickProtocol/Hooks/NamePatterns.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick::path {

namespace {

// The characters one step of a pattern accepts: ranges of scalars (all of them but those
// when `negated`), never one of `excluded`.
struct CharSet {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
    std::vector<char32_t> excluded;

    static CharSet only(char32_t c) { return CharSet{{{c, c}}, false, {}}; }
    static CharSet any(std::vector<char32_t> excluded = {}) {
        return CharSet{{}, true, std::move(excluded)};
    }

    bool accepts(char32_t c) const {
        if (std::find(excluded.begin(), excluded.end(), c) != excluded.end()) {
            return false;
        }
        const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const auto &range) {
            return c >= range.first && c <= range.second;
        });
        return inside != negated;
    }

    // Scalars at which acceptance may change, so that testing them covers every stretch.
    void breakpoints(std::vector<char32_t> &out) const {
        for (const auto &[low, high] : ranges) {
            out.push_back(low);
            out.push_back(high + 1);
        }
        for (const char32_t c : excluded) {
            out.push_back(c);
            out.push_back(c + 1);
        }
    }
};

char32_t otherCase(char32_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 'A';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 'a';
    }
    return c;
}

bool isLiteral(const CharSet &s) {
    return !s.negated && s.ranges.size() == 1 && s.ranges[0].first == s.ranges[0].second &&
           s.excluded.empty();
}

bool isAnyBut(const CharSet &s) {
    return s.negated && s.ranges.empty();
}

bool accepts(const CharSet &s, char32_t c, bool foldCase) {
    return s.accepts(c) || (foldCase && s.accepts(otherCase(c)));
}

bool meet(const CharSet &a, const CharSet &b, bool foldCase) {
    if (isLiteral(a)) {
        return accepts(b, a.ranges[0].first, foldCase);
    }
    if (isLiteral(b)) {
        return accepts(a, b.ranges[0].first, foldCase);
    }
    if (isAnyBut(a) && isAnyBut(b)) {
        return true; // each leaves out a few characters only
    }
    std::vector<char32_t> candidates{0, 'a', 0x4E00};
    a.breakpoints(candidates);
    b.breakpoints(candidates);
    const std::size_t plain = candidates.size();
    if (foldCase) {
        for (std::size_t i = 0; i < plain; ++i) {
            candidates.push_back(otherCase(candidates[i]));
        }
    }
    return std::any_of(candidates.begin(), candidates.end(), [&](char32_t c) {
        if (!foldCase) {
            return a.accepts(c) && b.accepts(c);
        }
        const char32_t o = otherCase(c);
        return (a.accepts(c) || a.accepts(o)) && (b.accepts(c) || b.accepts(o));
    });
}

// A small automaton: each state has steps that read one character and steps that read none.
struct Automaton {
    struct State {
        std::vector<std::pair<CharSet, int>> steps;
        std::vector<int> free;
        bool accepting = false;
    };
    std::vector<State> states;
    // For each state, the states its free steps reach (itself included); made by `finish`.
    std::vector<std::vector<int>> closures;

    int add() {
        states.emplace_back();
        return static_cast<int>(states.size()) - 1;
    }
    void step(int from, CharSet set, int to) {
        states[from].steps.emplace_back(std::move(set), to);
    }
    void freeStep(int from, int to) { states[from].free.push_back(to); }

    void finish() {
        closures.resize(states.size());
        std::vector<int> mark(states.size(), -1);
        for (std::size_t from = 0; from < states.size(); ++from) {
            auto &reached = closures[from];
            reached.push_back(static_cast<int>(from));
            mark[from] = static_cast<int>(from);
            for (std::size_t i = 0; i < reached.size(); ++i) {
                for (const int next : states[reached[i]].free) {
                    if (mark[next] != static_cast<int>(from)) {
                        mark[next] = static_cast<int>(from);
                        reached.push_back(next);
                    }
                }
            }
        }
    }
};

// "[...]" from `open`; the set it stands for, and the position after it, or nothing when the
// "[" stands for itself. A class such as "[:alpha:]" stands for its ASCII letters and, outside
// a negated set, for every scalar beyond ASCII, so that the set never misses a name.
std::optional<std::pair<CharSet, std::size_t>> bracket(const std::vector<char32_t> &p,
                                                       std::size_t open) {
    CharSet set;
    std::size_t i = open + 1;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
        set.negated = true;
        ++i;
    }
    bool first = true;
    while (i < p.size()) {
        char32_t c = p[i];
        if (c == ']' && !first) {
            return std::pair{std::move(set), i + 1};
        }
        first = false;
        if (c == '[' && i + 1 < p.size() &&
            (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
            const char32_t kind = p[i + 1];
            std::size_t end = i + 2;
            while (end + 1 < p.size() && !(p[end] == kind && p[end + 1] == ']')) {
                ++end;
            }
            if (end + 1 >= p.size()) {
                return std::nullopt;
            }
            const std::u32string name(p.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                      p.begin() + static_cast<std::ptrdiff_t>(end));
            if (kind != ':') {
                for (const char32_t m : name) {
                    set.ranges.emplace_back(m, m);
                }
            } else {
                static const std::array<std::pair<std::u32string_view, std::u32string_view>, 12>
                    classes{{{U"alpha", U"azAZ"},
                             {U"upper", U"AZ"},
                             {U"lower", U"az"},
                             {U"digit", U"09"},
                             {U"xdigit", U"09afAF"},
                             {U"alnum", U"azAZ09"},
                             {U"word", U"azAZ09__"},
                             {U"space", U"\t\r  "},
                             {U"blank", U"\t\t  "},
                             {U"punct", U"!/:@[`{~"},
                             {U"graph", U"!~"},
                             {U"print", U" ~"}}};
                for (const auto &[className, spans] : classes) {
                    if (className == std::u32string_view(name)) {
                        for (std::size_t k = 0; k + 1 < spans.size(); k += 2) {
                            set.ranges.emplace_back(spans[k], spans[k + 1]);
                        }
                    }
                }
                if (name == U"cntrl") {
                    set.ranges.emplace_back(0, 0x1F);
                }
                if (!set.negated) {
                    set.ranges.emplace_back(0x80, 0x10FFFF);
                }
            }
            i = end + 2;
            continue;
        }
        if (c == '\\' && i + 1 < p.size()) {
            c = p[++i];
        }
        if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
            char32_t high = p[i + 2];
            std::size_t after = i + 3;
            if (high == '\\' && i + 3 < p.size()) {
                high = p[i + 3];
                after = i + 4;
            }
            set.ranges.emplace_back(c, high);
            i = after;
            continue;
        }
        set.ranges.emplace_back(c, c);
        ++i;
    }
    return std::nullopt;
}

Automaton bashPattern(const std::vector<char32_t> &p, const PatternReading &how) {
    Automaton a;
    int current = a.add();
    std::size_t i = 0;
    // Where a "**" component began: the folders it stands for may be none.
    std::optional<int> anyFoldersFrom;
    while (true) {
        // One component, up to the next "/".
        std::size_t end = i;
        while (end < p.size() && p[end] != '/') {
            ++end;
        }
        const bool atStart = true;
        std::vector<char32_t> hidden{'/'};
        if (!how.hiddenToo) {
            hidden.push_back('.');
        }
        const bool extended = std::find(p.begin() + static_cast<std::ptrdiff_t>(i),
                                        p.begin() + static_cast<std::ptrdiff_t>(end),
                                        '(') != p.begin() + static_cast<std::ptrdiff_t>(end);
        if (end == i + 2 && p[i] == '*' && p[i + 1] == '*') {
            // "**" (bash's globstar, and taken so without it, which only names less): any
            // run of folders, hidden ones too.
            anyFoldersFrom = current;
            const int loop = a.add();
            a.freeStep(current, loop);
            a.step(loop, CharSet::any(), loop);
            current = loop;
        } else if (extended) {
            // An extended pattern ("@(...)", "!(...)"): any name at all.
            const int loop = a.add();
            a.freeStep(current, loop);
            a.step(loop, CharSet::any({'/'}), loop);
            current = loop;
        } else {
            bool first = atStart;
            for (std::size_t k = i; k < end;) {
                const char32_t c = p[k];
                const std::vector<char32_t> &excluded = first ? hidden : std::vector<char32_t>{'/'};
                if (c == '*') {
                    while (k < end && p[k] == '*') {
                        ++k;
                    }
                    const int loop = a.add();
                    if (first && !how.hiddenToo) {
                        // The first character is no ".", the rest may be.
                        a.freeStep(current, loop);
                        const int started = a.add();
                        a.step(current, CharSet::any(excluded), started);
                        a.step(started, CharSet::any({'/'}), started);
                        a.freeStep(started, loop);
                        current = loop;
                        first = false;
                        continue;
                    }
                    a.freeStep(current, loop);
                    a.step(loop, CharSet::any({'/'}), loop);
                    current = loop;
                    first = false;
                    continue;
                }
                CharSet set;
                std::size_t next = k + 1;
                if (c == '?') {
                    set = CharSet::any(excluded);
                } else if (c == '[') {
                    std::vector<char32_t> component(p.begin() + static_cast<std::ptrdiff_t>(i),
                                                    p.begin() + static_cast<std::ptrdiff_t>(end));
                    if (auto read = bracket(component, k - i)) {
                        set = std::move(read->first);
                        set.excluded = excluded;
                        next = i + read->second;
                    } else {
                        set = CharSet::only('[');
                    }
                } else if (c == '\\' && k + 1 < end) {
                    set = CharSet::only(p[k + 1]);
                    next = k + 2;
                } else {
                    set = CharSet::only(c);
                }
                const int to = a.add();
                a.step(current, std::move(set), to);
                current = to;
                k = next;
                first = false;
            }
        }
        if (end >= p.size()) {
            break;
        }
        const int slash = a.add();
        a.step(current, CharSet::only('/'), slash);
        if (anyFoldersFrom) {
            a.freeStep(*anyFoldersFrom, slash);
            anyFoldersFrom.reset();
        }
        current = slash;
        i = end + 1;
    }
    a.states[current].accepting = true;
    if (how.wholeTree) {
        const int slash = a.add();
        a.step(current, CharSet::only('/'), slash);
        a.step(slash, CharSet::any(), slash);
        a.states[slash].accepting = true;
    }
    return a;
}

Automaton policyGlob(std::string_view glob) {
    Automaton a;
    int current = a.add();
    for (const char32_t c : text::scalars(glob)) {
        if (c == '*') {
            const int loop = a.add();
            a.freeStep(current, loop);
            a.step(loop, CharSet::any(), loop);
            current = loop;
            continue;
        }
        const int to = a.add();
        a.step(current, c == '?' ? CharSet::any() : CharSet::only(c), to);
        current = to;
    }
    a.states[current].accepting = true;
    return a;
}

// Patterns longer than this are taken to meet every glob rather than read.
constexpr std::size_t maxPatternScalars = 4096;

} // namespace

bool holdsPattern(std::string_view name) {
    return name.find_first_of("*?[") != std::string_view::npos;
}

namespace {

// The most pairs of states whose table is kept for the next call.
constexpr std::size_t keptPairs = std::size_t(1) << 20;

bool automataMeet(const Automaton &a, const Automaton &b, bool foldCase) {
    const std::size_t width = b.states.size();
    // The pairs of states seen, kept from call to call and cleared where they were marked, so
    // that holding many patterns against the same globs fills no fresh table each time.
    thread_local std::vector<char> seen;
    thread_local std::vector<std::size_t> marked;
    thread_local std::vector<std::pair<int, int>> pending;
    if (seen.size() < a.states.size() * width) {
        seen.resize(a.states.size() * width, 0);
    }
    pending.clear();
    struct Unmark {
        ~Unmark() {
            if (seen.size() > keptPairs) {
                seen = {};
                marked = {};
                return;
            }
            for (const std::size_t key : marked) {
                seen[key] = 0;
            }
            marked.clear();
        }
    } unmark;
    const auto visit = [&](int x, int y) {
        for (const int cx : a.closures[x]) {
            for (const int cy : b.closures[y]) {
                const std::size_t key = static_cast<std::size_t>(cx) * width + cy;
                if (!seen[key]) {
                    seen[key] = 1;
                    marked.push_back(key);
                    pending.emplace_back(cx, cy);
                }
            }
        }
    };
    visit(0, 0);
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (a.states[x].accepting && b.states[y].accepting) {
            return true;
        }
        for (const auto &[setA, toA] : a.states[x].steps) {
            for (const auto &[setB, toB] : b.states[y].steps) {
                if (meet(setA, setB, foldCase)) {
                    visit(toA, toB);
                }
            }
        }
    }
    return false;
}

} // namespace

namespace {

bool sameCharacter(char32_t a, char32_t b, bool foldCase) {
    return a == b || (foldCase && otherCase(a) == b);
}

// The glob positions reached after reading `text` from the positions in `reached` ("*" may
// take any run; every position from which a "*" is skipped counts as reached too).
void readThrough(const std::vector<char32_t> &glob, const std::vector<char32_t> &text,
                 std::vector<char> &reached, bool foldCase) {
    const auto skipStars = [&](std::vector<char> &set) {
        for (std::size_t p = 0; p < glob.size(); ++p) {
            if (set[p] && glob[p] == '*') {
                set[p + 1] = 1;
            }
        }
    };
    skipStars(reached);
    std::vector<char> next(glob.size() + 1);
    for (const char32_t c : text) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t p = 0; p < glob.size(); ++p) {
            if (!reached[p]) {
                continue;
            }
            if (glob[p] == '*') {
                next[p] = 1;
                any = true;
            } else if (glob[p] == '?' || sameCharacter(glob[p], c, foldCase)) {
                next[p + 1] = 1;
                any = true;
            }
        }
        std::swap(reached, next);
        if (!any) {
            return;
        }
        skipStars(reached);
    }
}

// A name without wildcards against a glob, read as the policy reads it: whether the glob
// matches the name, or, for a folder written all through, some name below it.
bool literalMeetsGlob(const std::vector<char32_t> &name, const std::vector<char32_t> &glob,
                      const PatternReading &how) {
    std::vector<char> reached(glob.size() + 1);
    reached[0] = 1;
    readThrough(glob, name, reached, how.foldCase);
    if (reached[glob.size()]) {
        return true;
    }
    if (!how.wholeTree) {
        return false;
    }
    // Some name below: the glob reads "/" next, and whatever follows it can be written.
    readThrough(glob, {U'/'}, reached, how.foldCase);
    return std::any_of(reached.begin(), reached.end(), [](char r) { return r != 0; });
}

} // namespace

// A glob of at most 63 characters as bit masks over its positions, read one name
// character at a time with a few operations whatever the glob's length.
struct GlobBits {
    std::uint64_t stars = 0;                // positions that hold "*"
    std::uint64_t questions = 0;            // positions that hold "?"
    std::array<std::uint64_t, 128> ascii{}; // positions that hold each ASCII character
    std::uint64_t characters = 0;           // positions that hold a character, not "*" or "?"
    // Each character the glob holds, once, with the positions that hold it.
    std::vector<std::pair<char32_t, std::uint64_t>> literals;
    int length = 0;

    static std::optional<GlobBits> of(const std::vector<char32_t> &glob) {
        if (glob.size() > 63) {
            return std::nullopt;
        }
        GlobBits bits;
        bits.length = static_cast<int>(glob.size());
        for (std::size_t p = 0; p < glob.size(); ++p) {
            const std::uint64_t bit = std::uint64_t(1) << p;
            const char32_t c = glob[p];
            if (c == '*') {
                bits.stars |= bit;
            } else if (c == '?') {
                bits.questions |= bit;
            } else {
                bits.characters |= bit;
                const auto known = std::find_if(bits.literals.begin(), bits.literals.end(),
                                                [&](const auto &l) { return l.first == c; });
                if (known != bits.literals.end()) {
                    known->second |= bit;
                } else {
                    bits.literals.emplace_back(c, bit);
                }
                if (c < 128) {
                    bits.ascii[c] |= bit;
                }
            }
        }
        return bits;
    }

    std::uint64_t holding(char32_t c) const {
        if (c < 128) {
            return ascii[c];
        }
        for (const auto &[other, mask] : literals) {
            if (other == c) {
                return mask;
            }
        }
        return 0;
    }

    // The positions from which `c` is read.
    std::uint64_t reading(char32_t c, bool foldCase) const {
        std::uint64_t mask = questions | holding(c);
        if (foldCase && otherCase(c) != c) {
            mask |= holding(otherCase(c));
        }
        return mask;
    }

    // Every position from which a "*" is skipped counts as reached too.
    std::uint64_t skipStars(std::uint64_t reached) const {
        for (;;) {
            const std::uint64_t more = ((reached & stars) << 1) & ~reached;
            if (!more) {
                return reached;
            }
            reached |= more;
        }
    }

    std::uint64_t step(std::uint64_t reached, char32_t c, bool foldCase) const {
        return skipStars((reached & stars) | ((reached & reading(c, foldCase)) << 1));
    }

    // As `literalMeetsGlob`.
    bool meets(const std::vector<char32_t> &name, const PatternReading &how) const {
        std::uint64_t reached = skipStars(1);
        for (const char32_t c : name) {
            reached = step(reached, c, how.foldCase);
            if (!reached) {
                return false;
            }
        }
        if (reached >> length & 1) {
            return true;
        }
        return how.wholeTree && step(reached, U'/', how.foldCase) != 0;
    }

    // The positions reached by reading one character from those of `read`.
    std::uint64_t stepBy(std::uint64_t reached, std::uint64_t read) const {
        return skipStars((reached & stars) | ((reached & read) << 1));
    }

    // The positions reached by reading any run of characters, none included, from those
    // of `read`.
    std::uint64_t runOf(std::uint64_t reached, std::uint64_t read) const {
        for (;;) {
            const std::uint64_t more = reached | stepBy(reached, read);
            if (more == reached) {
                return reached;
            }
            reached = more;
        }
    }

    // As `meets` of the pattern's automaton, for a pattern without "[": the glob positions
    // reached are carried through the pattern from its start to its end. Each step of the
    // pattern leads forward (a "*" only loops on itself), so one pass reaches them all.
    bool meetsPattern(const std::vector<char32_t> &p, const PatternReading &how) const {
        const std::uint64_t slashes = ascii['/'];
        const std::uint64_t anyCharacter = questions | characters;
        const std::uint64_t inAName = anyCharacter & ~slashes;
        const std::uint64_t startingAName = how.hiddenToo ? inAName : inAName & ~ascii['.'];
        std::uint64_t reached = skipStars(1);
        std::size_t i = 0;
        for (;;) {
            std::size_t end = i;
            while (end < p.size() && p[end] != '/') {
                ++end;
            }
            std::optional<std::uint64_t> beforeFolders;
            const auto from = p.begin() + static_cast<std::ptrdiff_t>(i);
            const auto to = p.begin() + static_cast<std::ptrdiff_t>(end);
            if (end == i + 2 && p[i] == '*' && p[i + 1] == '*') {
                // Any run of folders, hidden ones too, or none (the "/" after it is skipped).
                beforeFolders = reached;
                reached = runOf(reached, anyCharacter);
            } else if (std::find(from, to, '(') != to) {
                reached = runOf(reached, inAName); // an extended pattern: any name
            } else {
                bool first = true;
                for (std::size_t k = i; k < end; first = false) {
                    char32_t c = p[k];
                    if (c == '*') {
                        while (k < end && p[k] == '*') {
                            ++k;
                        }
                        reached = first && !how.hiddenToo
                                      ? reached | runOf(stepBy(reached, startingAName), inAName)
                                      : runOf(reached, inAName);
                        continue;
                    }
                    if (c == '?') {
                        reached = stepBy(reached, first ? startingAName : inAName);
                        ++k;
                        continue;
                    }
                    if (c == '\\' && k + 1 < end) {
                        c = p[++k];
                    }
                    reached = step(reached, c, how.foldCase);
                    ++k;
                }
            }
            if (end >= p.size()) {
                break;
            }
            reached = step(reached, U'/', how.foldCase) | beforeFolders.value_or(0);
            i = end + 1;
        }
        if (reached >> length & 1) {
            return true;
        }
        return how.wholeTree &&
               (runOf(step(reached, U'/', how.foldCase), anyCharacter) >> length & 1);
    }

    // The positions from which some character of `set` is read: "?" and the characters
    // `set` accepts; nothing when `set` accepts no character at all (no "*" reads it then).
    struct SetReading {
        bool any = false;
        std::uint64_t positions = 0;
    };
    SetReading readingAnyOf(const CharSet &set, bool foldCase) const {
        if (isLiteral(set)) {
            return {true, reading(set.ranges[0].first, foldCase)};
        }
        if (!meet(set, CharSet::any(), foldCase)) {
            return {};
        }
        SetReading read{true, questions};
        for (const auto &[c, positions] : literals) {
            if (accepts(set, c, foldCase)) {
                read.positions |= positions;
            }
        }
        return read;
    }

    // Whether some name the pattern's automaton accepts is matched by the glob: the pairs of
    // states the two can reach together, held as the glob positions each pattern state is
    // reached with, grown until nothing more is reached.
    bool meets(const Automaton &pattern, bool foldCase) const;
};

bool GlobBits::meets(const Automaton &pattern, bool foldCase) const {
    const std::size_t count = pattern.states.size();
    thread_local std::vector<std::uint64_t> reached;
    thread_local std::vector<int> pending;
    reached.assign(count, 0);
    pending.clear();
    const std::uint64_t accepted = std::uint64_t(1) << length;
    const auto reach = [&](int to, std::uint64_t positions) {
        for (const int state : pattern.closures[to]) {
            if (positions & ~reached[state]) {
                reached[state] |= positions;
                pending.push_back(state);
            }
        }
    };
    reach(0, skipStars(1));
    while (!pending.empty()) {
        const int x = pending.back();
        pending.pop_back();
        const std::uint64_t from = reached[x];
        if (pattern.states[x].accepting && (from & accepted)) {
            return true;
        }
        for (const auto &[set, to] : pattern.states[x].steps) {
            const SetReading read = readingAnyOf(set, foldCase);
            if (!read.any) {
                continue;
            }
            // A "*" of the glob reads any character and stays where it is.
            const std::uint64_t next = skipStars((from & stars) | ((from & read.positions) << 1));
            if (next) {
                reach(to, next);
            }
        }
    }
    return false;
}

struct GlobSet::Compiled {
    std::vector<std::vector<char32_t>> texts;
    std::vector<std::optional<GlobBits>> bits;
    std::vector<Automaton> automata;
    bool tooLong = false;
};

GlobSet::GlobSet(std::span<const std::string_view> globs) {
    auto compiled = std::make_shared<Compiled>();
    for (const std::string_view glob : globs) {
        if (text::scalarCount(glob) > maxPatternScalars) {
            compiled->tooLong = true;
            continue;
        }
        compiled->texts.push_back(text::scalars(glob));
        compiled->bits.push_back(GlobBits::of(compiled->texts.back()));
        Automaton automaton = policyGlob(glob);
        automaton.finish();
        compiled->automata.push_back(std::move(automaton));
    }
    compiled_ = std::move(compiled);
}

GlobSet::GlobSet(std::span<const std::string> globs)
    : GlobSet(std::vector<std::string_view>(globs.begin(), globs.end())) {}

struct PatternMatcher::Compiled {
    enum class Kind { literal, withoutBrackets, withBrackets };
    Kind kind = Kind::literal;
    std::vector<char32_t> scalars;
    // Made when it is read: for a pattern with "[" at once, for one without only when a glob
    // too long for masks is met.
    std::optional<Automaton> automaton;
    bool tooLong = false;
};

PatternMatcher::PatternMatcher(std::string_view pattern, const PatternReading &how) : how_(how) {
    auto compiled = std::make_shared<Compiled>();
    using Kind = Compiled::Kind;
    if (pattern.find_first_of("*?[\\") == std::string_view::npos) {
        compiled->scalars = text::scalars(pattern);
    } else if (text::scalarCount(pattern) > maxPatternScalars) {
        compiled->tooLong = true;
    } else {
        compiled->scalars = text::scalars(pattern);
        compiled->kind = pattern.find('[') == std::string_view::npos ? Kind::withoutBrackets
                                                                     : Kind::withBrackets;
        if (compiled->kind == Kind::withBrackets) {
            compiled->automaton = bashPattern(compiled->scalars, how);
            compiled->automaton->finish();
        }
    }
    compiled_ = std::move(compiled);
}

bool PatternMatcher::meets(const GlobSet &globs) const {
    const auto &set = *globs.compiled_;
    const Compiled &pattern = *compiled_;
    if (pattern.tooLong || set.tooLong) {
        return true;
    }
    using Kind = Compiled::Kind;
    std::optional<Automaton> made;
    const auto automaton = [&]() -> const Automaton & {
        if (pattern.automaton) {
            return *pattern.automaton;
        }
        if (!made) {
            made = bashPattern(pattern.scalars, how_);
            made->finish();
        }
        return *made;
    };
    for (std::size_t i = 0; i < set.automata.size(); ++i) {
        const std::optional<GlobBits> &bits = set.bits[i];
        bool hit = false;
        if (pattern.kind == Kind::literal) {
            hit = bits ? bits->meets(pattern.scalars, how_)
                       : literalMeetsGlob(pattern.scalars, set.texts[i], how_);
        } else if (!bits) {
            hit = automataMeet(automaton(), set.automata[i], how_.foldCase);
        } else if (pattern.kind == Kind::withoutBrackets) {
            hit = bits->meetsPattern(pattern.scalars, how_);
        } else {
            hit = bits->meets(automaton(), how_.foldCase);
        }
        if (hit) {
            return true;
        }
    }
    return false;
}

bool patternMeetsGlob(std::string_view pattern, std::string_view glob, const PatternReading &how) {
    const std::string_view globs[] = {glob};
    return patternMeetsAnyGlob(pattern, globs, how);
}

bool patternMeetsAnyGlob(std::string_view pattern, std::span<const std::string_view> globs,
                         const PatternReading &how) {
    return PatternMatcher(pattern, how).meets(GlobSet(globs));
}

} // namespace tarnwick::path
