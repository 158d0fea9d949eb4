#pragma once

// The policy's regular-expression subset compiled to a small automaton, so that a search is
// linear in the text for a given pattern. Internal to the protocol library; callers use
// regexMatch (PolicyEvaluation.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class RegexProgram {
public:
    explicit RegexProgram(std::string_view pattern);

    // Whether the pattern matches somewhere in the text.
    bool search(std::string_view text) const;
    // The same for a text in which each `unknown` scalar stands for any text: whether some
    // such text makes the pattern match where the first scalar the pattern spells out (not
    // "." and not a blank) is matched by a scalar the text itself holds.
    bool searchWithUnknown(std::string_view text, char32_t unknown) const;

private:
    enum class Op : std::uint8_t { scalar, any, split, accept };
    struct State {
        Op op;
        char32_t c = 0;
        std::vector<int> outs;
    };

    // For very large patterns: live states as a list, closures followed while stepping, so
    // memory stays proportional to the pattern and time to pattern length times text length.
    bool searchSparse(std::string_view text) const;
    // With at most 64 consuming states a set of live states fits one word; the sets met while
    // reading are numbered and their steps on ASCII scalars remembered, so each scalar of the
    // text usually costs one table look-up.
    bool searchCached(std::string_view text) const;

    int add(State state);
    static bool isQuantifier(char32_t c) { return c == '?' || c == '+' || c == '*'; }
    void matchParentheses();
    std::optional<std::size_t> groupClose(std::size_t open, std::size_t end) const;
    std::vector<std::pair<std::size_t, std::size_t>> splitAlts(std::size_t begin,
                                                               std::size_t end) const;
    int compileElement(char32_t c, char32_t quantifier, int next);
    int compileGroup(std::size_t open, std::size_t close, int next);
    int compileSequence(std::size_t begin, std::size_t end, int next, bool groupFirst);
    bool closure(int from, std::uint64_t *bits) const;
    void prepare();

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr int maxGroupDepth = 1000;
    static constexpr std::size_t maxBitStates = 1024;
    bool sparse_ = false;
    std::vector<char32_t> p_;
    std::vector<std::size_t> close_;
    int depth_ = 0;
    std::vector<State> states_;
    int start_ = -1;
    // The automaton as bit sets over the consuming states.
    std::vector<int> consuming_;
    std::vector<std::size_t> bitOf_;
    std::size_t words_ = 1;
    std::vector<std::uint64_t> startSet_;
    bool startAccepts_ = false;
    std::vector<std::uint64_t> follow_;
    std::vector<char> followAccepts_;
    std::vector<std::uint64_t> anyMask_;
    std::vector<std::uint64_t> asciiMatch_;
};

} // namespace tarnwick
