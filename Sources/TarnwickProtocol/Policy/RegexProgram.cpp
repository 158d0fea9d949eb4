/*
 * Compiles a pattern into a graph of numbered states, then decides whether some stretch of a text
 * matches by following all live states together, so it never backtracks. The constructor pairs the
 * parentheses, builds the graph and derives bit tables from it; each stage reads what the one
 * before left, so their order is fixed. A negative start state marks a pattern that did not
 * compile, and such a pattern matches nothing. Plain search picks one of three simulations by the
 * number of consuming states, while the search with unknown text walks the graph itself. Searches
 * change only local data, never the compiled program.
 */
#include "TarnwickProtocol/Policy/RegexProgram.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace tarnwick {

RegexProgram::RegexProgram(std::string_view pattern) : p_(text::scalars(pattern)) {
    matchParentheses();
    // The accepting state goes in first because each element must be given the number of the state
    // that follows it. For "ab" this gives accept as 0, b as 1 leading to 0, and a as 2 leading to
    // 1, so start_ becomes 2.
    const int accept = add({Op::accept, 0, {}});
    start_ = compileSequence(0, p_.size(), accept, true);
    if (start_ >= 0) {
        prepare();
    }
}

bool RegexProgram::search(std::string_view text) const {
    if (start_ < 0) {
        return false; // a group without its closing parenthesis matches nowhere
    }
    // This test must precede any use of the tables: above the state limit prepare() returns before
    // it fills the start set, startAccepts_ and the masks.
    if (sparse_) {
        return searchSparse(text);
    }
    // A pattern that can match the empty text, such as "a*", matches every text. Past this point
    // an accept can only follow a consumed scalar, so the loops look at followAccepts_ alone.
    if (startAccepts_) {
        return true;
    }
    // With at most 64 consuming states a whole set fits in one integer, which can then be the key
    // under which steps are remembered.
    if (words_ == 1) {
        return searchCached(text);
    }
    // One bit per scalar-consuming state; a step consumes one scalar from every live state.
    std::vector<std::uint64_t> current(startSet_);
    std::vector<std::uint64_t> next(words_);
    std::vector<std::uint64_t> wide(words_);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = text::nextScalar(text, pos);
        const std::uint64_t *match = nullptr;
        if (c < 128) {
            match = &asciiMatch_[static_cast<std::size_t>(c) * words_];
        } else {
            // Only ASCII scalars have a precomputed row. For others the mask is built per scalar,
            // from the "." states plus the literals equal to c.
            for (std::size_t w = 0; w < words_; ++w) {
                wide[w] = anyMask_[w];
            }
            for (std::size_t bit = 0; bit < consuming_.size(); ++bit) {
                const State &state = states_[consuming_[bit]];
                if (state.op == Op::scalar && state.c == c) {
                    wide[bit / 64] |= std::uint64_t{1} << (bit % 64);
                }
            }
            match = wide.data();
        }
        // The search is unanchored: a match may also begin at the next position.
        std::copy(startSet_.begin(), startSet_.end(), next.begin());
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t live = current[w] & match[w];
            while (live) {
                const std::size_t bit = w * 64 + static_cast<std::size_t>(std::countr_zero(live));
                // Clears the lowest set bit, so the loop runs once per live state: 0b1100 becomes
                // 0b1000.
                live &= live - 1;
                if (followAccepts_[bit]) {
                    return true;
                }
                const std::uint64_t *follow = &follow_[bit * words_];
                for (std::size_t v = 0; v < words_; ++v) {
                    next[v] |= follow[v];
                }
            }
        }
        std::swap(current, next);
    }
    return false;
}

// Searches a text in which the scalar `unknown` stands for a stretch of any content, possibly
// empty. With "rm" and the text "r" plus unknown, r anchors the match and the unknown part may
// supply m, so the answer is true. With unknown plus "m" it is false, because unknown text may not
// supply the r that would anchor it.
bool RegexProgram::searchWithUnknown(std::string_view text, char32_t unknown) const {
    if (start_ < 0) {
        return false;
    }
    const auto isBlank = [](char32_t c) { return c == ' ' || c == '\t'; };
    // Live states as entries "state * 2 + anchored": `anchored` once the first scalar the
    // pattern spells out has met a scalar of the text itself. Before it, unknown text may
    // stand only for what "." and blanks match.
    std::vector<int> current;
    std::vector<int> next;
    std::vector<int> stack;
    // Two slots per state, since a state may be live both anchored and unanchored: state 3 uses
    // entries 6 and 7. Raising `generation` empties the whole table without rewriting it.
    std::vector<std::uint32_t> seen(2 * states_.size(), 0);
    std::uint32_t generation = 0;
    // Follows the entries on `stack` into `set`: through splits, and with `anyText` through
    // the states unknown text may pass too. True at an anchored accept.
    const auto reach = [&](std::vector<int> &set, bool anyText) {
        while (!stack.empty()) {
            const int entry = stack.back();
            stack.pop_back();
            if (seen[static_cast<std::size_t>(entry)] == generation) {
                continue;
            }
            seen[static_cast<std::size_t>(entry)] = generation;
            const State &state = states_[static_cast<std::size_t>(entry / 2)];
            if (state.op == Op::accept) {
                // An accept reached unanchored is dropped, so a pattern like ".*" finds nothing
                // here although search() accepts every text for it.
                if (entry % 2 == 1) {
                    return true;
                }
                continue;
            }
            if (state.op != Op::split) {
                // The entry stays in the set even when unknown text could also pass it, because
                // that text may end just before this state and leave the next known scalar to
                // match it.
                set.push_back(entry);
                if (!anyText || (entry % 2 == 0 && state.op == Op::scalar && !isBlank(state.c))) {
                    continue;
                }
            }
            for (const int out : state.outs) {
                stack.push_back(out * 2 + entry % 2);
            }
        }
        return false;
    };
    // Marks start at 0, so the generation has to be raised before the first use or every state
    // would look visited already.
    ++generation;
    stack.assign(1, start_ * 2);
    reach(current, false);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = text::nextScalar(text, pos);
        ++generation;
        next.clear();
        if (c == unknown) {
            // Any text: every state a path leads to, the empty text included.
            stack.assign(current.begin(), current.end());
            if (reach(next, true)) {
                return true;
            }
        } else {
            for (const int entry : current) {
                const State &state = states_[static_cast<std::size_t>(entry / 2)];
                if (state.op != Op::any && state.c != c) {
                    continue;
                }
                // A blank or a scalar taken by "." leaves the entry as it was; only a non-blank
                // literal sets the anchor, and once set it carries over to every later state on
                // that path.
                const int anchored =
                    entry % 2 == 1 || (state.op == Op::scalar && !isBlank(c)) ? 1 : 0;
                stack.assign(1, state.outs[0] * 2 + anchored);
                if (reach(next, false)) {
                    return true;
                }
            }
        }
        // The result can be ignored: entries from the start are unanchored, and reach() returns
        // true only for anchored ones. The generation is unchanged, so states already in `next`
        // are not added twice.
        stack.assign(1, start_ * 2);
        reach(next, false);
        std::swap(current, next);
    }
    return false;
}

bool RegexProgram::searchSparse(std::string_view text) const {
    std::vector<int> current;
    std::vector<int> next;
    std::vector<int> stack;
    std::vector<std::uint32_t> seen(states_.size(), 0);
    std::uint32_t generation = 0;
    // Adds the consuming states reachable from `first` to `set`, and returns true as soon as the
    // accepting state turns up. All calls for one text scalar share a generation, so a state
    // enters the set at most once and the work per scalar stays bounded by the size of the graph.
    const auto addClosure = [&](std::vector<int> &set, int first) {
        stack.assign(1, first);
        while (!stack.empty()) {
            const int s = stack.back();
            stack.pop_back();
            if (seen[s] == generation) {
                continue;
            }
            seen[s] = generation;
            const State &state = states_[s];
            if (state.op == Op::accept) {
                return true;
            }
            if (state.op == Op::split) {
                stack.insert(stack.end(), state.outs.begin(), state.outs.end());
            } else {
                set.push_back(s);
            }
        }
        return false;
    };
    ++generation;
    if (addClosure(current, start_)) {
        return true;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = text::nextScalar(text, pos);
        ++generation;
        next.clear();
        for (const int s : current) {
            const State &state = states_[s];
            if ((state.op == Op::any || state.c == c) && addClosure(next, state.outs[0])) {
                return true;
            }
        }
        if (addClosure(next, start_)) {
            return true;
        }
        std::swap(current, next);
    }
    return false;
}

// Builds a deterministic automaton while it reads: each distinct set of live states gets a number,
// and row number * 128 + byte of `steps` holds the set that follows. A repeated ASCII step is then
// one table lookup. The table belongs to this call and starts with the start set as number 0.
bool RegexProgram::searchCached(std::string_view text) const {
    constexpr int unknown = -1;
    constexpr int accepted = -2;
    // Bounds the table at 1024 * 128 = 131072 entries, since the number of distinct sets can grow
    // exponentially with the pattern.
    constexpr std::size_t maxSets = 1024;
    std::vector<std::uint64_t> sets{startSet_[0]};
    std::vector<int> steps(128, unknown);
    std::unordered_map<std::uint64_t, int> numbers{{startSet_[0], 0}};

    const auto stepOf = [&](std::uint64_t live, char32_t c) -> std::optional<std::uint64_t> {
        std::uint64_t matching = 0;
        if (c < 128) {
            matching = asciiMatch_[c];
        } else {
            matching = anyMask_[0];
            for (std::size_t bit = 0; bit < consuming_.size(); ++bit) {
                const State &state = states_[consuming_[bit]];
                if (state.op == Op::scalar && state.c == c) {
                    matching |= std::uint64_t{1} << bit;
                }
            }
        }
        // Seeding with the start set lets a match begin at the next position. For "ab", b is bit 0
        // and a is bit 1, so the start set is 0b10. Reading "a" gives 0b10 | 0b01 = 0b11, and
        // reading "b" then hits bit 0, whose follow set accepts.
        std::uint64_t next = startSet_[0];
        std::uint64_t hits = live & matching;
        while (hits) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(hits));
            hits &= hits - 1;
            if (followAccepts_[bit]) {
                return std::nullopt;
            }
            next |= follow_[bit];
        }
        return next;
    };

    int current = 0;
    std::uint64_t live = startSet_[0];
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        // A byte below 128 is a whole scalar in UTF-8, so a remembered step may advance by one
        // byte without decoding. `live` must be updated along with `current`, because the slow
        // path computes from `live`.
        if (byte < 128 && current >= 0) {
            const int known = steps[static_cast<std::size_t>(current) * 128 + byte];
            if (known == accepted) {
                return true;
            }
            if (known != unknown) {
                current = known;
                live = sets[static_cast<std::size_t>(known)];
                ++pos;
                continue;
            }
        }
        const int from = current;
        const char32_t c = text::nextScalar(text, pos);
        const auto next = stepOf(live, c);
        if (!next) {
            if (from >= 0 && c < 128) {
                steps[static_cast<std::size_t>(from) * 128 + c] = accepted;
            }
            return true;
        }
        live = *next;
        // This lookup also runs after the table has filled up, so a search that left the table
        // returns to it when it meets a numbered set again.
        auto found = numbers.find(live);
        if (found != numbers.end()) {
            current = found->second;
        } else if (sets.size() < maxSets) {
            current = static_cast<int>(sets.size());
            numbers.emplace(live, current);
            sets.push_back(live);
            steps.resize(steps.size() + 128, unknown);
        } else {
            current = -1; // too many sets to remember: step without the table
        }
        // Both ends need a number before the step can be stored. Steps on non-ASCII scalars are
        // computed each time, as the rows have only 128 columns.
        if (from >= 0 && c < 128 && current >= 0) {
            steps[static_cast<std::size_t>(from) * 128 + c] = current;
        }
    }
    return false;
}

int RegexProgram::add(State state) {
    states_.push_back(std::move(state));
    return static_cast<int>(states_.size()) - 1;
}

// Pairs every "(" with the ")" that brings the count of parentheses after it back to zero.
void RegexProgram::matchParentheses() {
    // npos remains for a "(" that is never closed. A ")" with nothing open is ignored here and
    // later compiles as an ordinary scalar.
    close_.assign(p_.size(), npos);
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < p_.size(); ++k) {
        if (p_[k] == '(') {
            open.push_back(k);
        } else if (p_[k] == ')' && !open.empty()) {
            close_[open.back()] = k;
            open.pop_back();
        }
    }
}

// The ")" that closes the "(" at `open`, when it lies before `end`.
std::optional<std::size_t> RegexProgram::groupClose(std::size_t open, std::size_t end) const {
    const std::size_t close = close_[open];
    if (close == npos || close >= end) {
        return std::nullopt;
    }
    return close;
}

// Alternatives between two parentheses, split at "|" outside nested groups.
std::vector<std::pair<std::size_t, std::size_t>> RegexProgram::splitAlts(std::size_t begin,
                                                                         std::size_t end) const {
    std::vector<std::pair<std::size_t, std::size_t>> alts;
    std::size_t start = begin;
    for (std::size_t k = begin; k < end; ++k) {
        if (p_[k] == '(') {
            const auto close = groupClose(k, end);
            if (!close) {
                break; // everything after an unclosed "(" is nested
            }
            // Jumps to the closing parenthesis so that a nested "|" does not split: "a|(b|c)|d"
            // gives three ranges, a, (b|c) and d. An empty alternative is kept as an empty range.
            k = *close;
        } else if (p_[k] == '|') {
            alts.emplace_back(start, k);
            start = k + 1;
        }
    }
    alts.emplace_back(start, end);
    return alts;
}

// One scalar element with an optional quantifier, continuing to `next`.
int RegexProgram::compileElement(char32_t c, char32_t quantifier, int next) {
    const Op op = c == '.' ? Op::any : Op::scalar;
    switch (quantifier) {
    case '?': {
        const int one = add({op, c, {next}});
        return add({Op::split, 0, {one, next}});
    }
    case '*': {
        // The split is added before its targets exist because the scalar has to loop back to it;
        // its exits are filled in afterwards. Entering at the split allows zero repetitions.
        const int loop = add({Op::split, 0, {}});
        const int one = add({op, c, {loop}});
        states_[loop].outs = {one, next};
        return loop;
    }
    case '+': {
        const int loop = add({Op::split, 0, {}});
        const int one = add({op, c, {loop}});
        states_[loop].outs = {one, next};
        // Same two states as for "*", but entered at the scalar, so one occurrence must be
        // consumed before the split offers the way out.
        return one;
    }
    default:
        return add({op, c, {next}});
    }
}

int RegexProgram::compileGroup(std::size_t open, std::size_t close, int next) {
    // Groups nested deeper than any real command pattern would exhaust the stack; such a
    // group matches nothing.
    if (depth_ >= maxGroupDepth) {
        return -1;
    }
    ++depth_;
    std::vector<int> starts;
    for (const auto &[a, b] : splitAlts(open + 1, close)) {
        // All alternatives share the continuation `next`. One that fails to compile, for instance
        // by nesting too deep, is dropped, and the group fails only when none is left. An empty
        // alternative compiles to `next` itself, so the group can be passed without input.
        const int s = compileSequence(a, b, next, false);
        if (s >= 0) {
            starts.push_back(s);
        }
    }
    --depth_;
    if (starts.empty()) {
        return -1;
    }
    return add({Op::split, 0, std::move(starts)});
}

// Compiles p_[begin, end) back to front, so that each element knows its continuation.
// Inside an alternative the quantifier test comes before the group test; at the top level
// (`groupFirst`) a "(" always opens a group, and "|" or ")" are ordinary scalars.
int RegexProgram::compileSequence(std::size_t begin, std::size_t end, int next, bool groupFirst) {
    struct Element {
        std::size_t at;
        std::size_t close; // for a group
        char32_t quantifier;
        bool group;
    };
    std::vector<Element> elements;
    for (std::size_t k = begin; k < end;) {
        const bool quantified = k + 1 < end && isQuantifier(p_[k + 1]);
        if (p_[k] == '(' && (groupFirst || !quantified)) {
            const auto close = groupClose(k, end);
            if (!close) {
                return -1;
            }
            elements.push_back({k, *close, 0, true});
            // A quantifier after the group is not consumed with it and becomes the next element,
            // so "(ab)+" matches "ab" followed by a literal "+".
            k = *close + 1;
        } else if (quantified) {
            elements.push_back({k, 0, p_[k + 1], false});
            k += 2;
        } else {
            elements.push_back({k, 0, 0, false});
            k += 1;
        }
    }
    int continuation = next;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        continuation = it->group ? compileGroup(it->at, it->close, continuation)
                                 : compileElement(p_[it->at], it->quantifier, continuation);
        if (continuation < 0) {
            return -1;
        }
    }
    return continuation;
}

// The scalar-consuming states reachable without input from `from`, as a bit set, and
// whether the accepting state is among them.
bool RegexProgram::closure(int from, std::uint64_t *bits) const {
    bool accepts = false;
    // Without these marks the walk could double at each group: in "(|)(|)(|)" both exits of every
    // split lead to the same place, giving 2 * 2 * 2 paths.
    std::vector<char> seen(states_.size(), 0);
    std::vector<int> stack{from};
    while (!stack.empty()) {
        const int s = stack.back();
        stack.pop_back();
        if (seen[s]) {
            continue;
        }
        seen[s] = 1;
        const State &state = states_[s];
        if (state.op == Op::accept) {
            accepts = true;
        } else if (state.op == Op::split) {
            stack.insert(stack.end(), state.outs.begin(), state.outs.end());
        } else {
            const std::size_t bit = bitOf_[s];
            // Bits are only ever added, so the caller must pass words_ zeroed words.
            bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    return accepts;
}

void RegexProgram::prepare() {
    bitOf_.assign(states_.size(), 0);
    for (std::size_t s = 0; s < states_.size(); ++s) {
        if (states_[s].op == Op::scalar || states_[s].op == Op::any) {
            bitOf_[s] = consuming_.size();
            consuming_.push_back(static_cast<int>(s));
        }
    }
    if (consuming_.size() > maxBitStates) {
        sparse_ = true; // the bit-set tables would grow with the square of the pattern
        return;
    }
    // Rounds up to whole words, so 65 states take 2. At least one word is kept even for a pattern
    // with no consuming state, such as the empty one.
    words_ = std::max<std::size_t>(1, (consuming_.size() + 63) / 64);
    startSet_.assign(words_, 0);
    startAccepts_ = closure(start_, startSet_.data());
    follow_.assign(consuming_.size() * words_, 0);
    followAccepts_.assign(consuming_.size(), 0);
    anyMask_.assign(words_, 0);
    asciiMatch_.assign(128 * words_, 0);
    for (std::size_t bit = 0; bit < consuming_.size(); ++bit) {
        const State &state = states_[consuming_[bit]];
        // A consuming state has exactly one exit, so its closure is all that can be live after it
        // matches. Computing it once here spares the searches from walking splits.
        followAccepts_[bit] = closure(state.outs[0], &follow_[bit * words_]);
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        if (state.op == Op::any) {
            anyMask_[bit / 64] |= mask;
            for (std::size_t c = 0; c < 128; ++c) {
                asciiMatch_[c * words_ + bit / 64] |= mask;
            }
        } else if (state.c < 128) {
            asciiMatch_[static_cast<std::size_t>(state.c) * words_ + bit / 64] |= mask;
        }
    }
}

} // namespace tarnwick
