#pragma once

// A compiled regular expression of the redactor: written in the ICU dialect the secret
// patterns were designed for, run on PCRE2 (8-bit, UTF, Unicode properties, JIT) over UTF-8
// text. Offsets are byte offsets into the subject.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace tarnwick::redaction {

// Rewrites the ICU constructs whose meaning differs in PCRE2 so that PCRE2 matches what ICU
// would: `\s` is White_Space, `\b` uses ICU's word characters, `.` stops at every line
// terminator, and `$` only matches at the very end (the anchored patterns are whole-text tests).
std::string translateICUPattern(std::string_view icu);

class Pattern;

class Match {
public:
    explicit Match(const Pattern &pattern);
    // A match block with room for `pairs` offset pairs, usable with any pattern that fits.
    explicit Match(int pairs);
    ~Match();
    Match(const Match &) = delete;
    Match &operator=(const Match &) = delete;

    // The byte range of a group, absent when the group took no part.
    std::optional<std::pair<std::size_t, std::size_t>> group(int n) const;
    std::size_t start() const { return group(0)->first; }
    std::size_t end() const { return group(0)->second; }
    int groupCount() const { return groups_; }

private:
    friend class Pattern;
    pcre2_real_match_data_8 *data_ = nullptr;
    int groups_ = 0;
};

class Pattern {
public:
    // `windowed`: also compiled for findStartingWithin and enumerateNear.
    Pattern(std::string_view icuPattern, bool caseInsensitive, bool windowed = false);
    ~Pattern();
    Pattern(const Pattern &) = delete;
    Pattern &operator=(const Pattern &) = delete;

    // Searches from `offset` (or, anchored, matches exactly there); look-behind sees the text
    // before `offset`. A matching fault (never expected for these patterns) is reported
    // through `matchFailed()` and counts as no match.
    bool find(std::string_view subject, std::size_t offset, Match &match,
              bool anchored = false) const;
    // Searches for the leftmost match that starts in [from, lastStart]; look-behind and the
    // rest of the match may see the whole subject. The same match as a search from `from`
    // would give, when no match can start between `from` and `lastStart` but there.
    bool findStartingWithin(std::string_view subject, std::size_t from, std::size_t lastStart,
                            Match &match) const;
    // Whether a match exists anywhere in the subject.
    bool matches(std::string_view subject) const;

    int captureCount() const { return captures_; }

    // True once any match on this thread ended in an engine fault; the redactor then fails
    // closed. Reset by `resetMatchFault()`.
    static bool matchFailed();
    static void resetMatchFault();

    // Calls body(match) for every non-overlapping match in text order; stops early when
    // the body returns false.
    template <typename Body> void enumerate(std::string_view subject, Body &&body) const {
        Match m(*this);
        std::size_t offset = 0;
        while (offset <= subject.size() && find(subject, offset, m)) {
            const auto s = m.start();
            const auto e = m.end();
            if (!body(static_cast<const Match &>(m)))
                return;
            if (e > s) {
                offset = e;
            } else {
                // An empty match: step over one whole character.
                offset = e + 1;
                while (offset < subject.size() &&
                       (static_cast<unsigned char>(subject[offset]) & 0xC0) == 0x80)
                    ++offset;
            }
        }
    }

    // Calls body(match) for the same matches as `enumerate`, for a pattern whose every match
    // begins near an anchor (a literal it must contain). `window(from)` names the first anchor
    // at or after `from` as the range of starts that a match whose first anchor it is can have,
    // [first, last] with last at most the anchor; nothing when no anchor is left. Between
    // anchors the text is never searched.
    struct Window {
        std::size_t first = 0, last = 0, anchor = 0;
    };
    template <typename NextWindow, typename Body>
    void enumerateNear(std::string_view subject, NextWindow &&window, Body &&body) const {
        Match m(*this);
        std::size_t done = 0; // every start below it has been tried
        std::size_t windows = 0;
        while (done <= subject.size()) {
            // Where anchors stand closer than every 32 bytes, one search over the rest of the
            // text costs less than a search per window, and finds the same matches.
            if (++windows > 64 && windows * 32 > done) {
                while (done <= subject.size() && find(subject, done, m)) {
                    const auto s = m.start();
                    const auto e = m.end();
                    if (!body(static_cast<const Match &>(m)))
                        return;
                    done = e > s ? e : e + 1;
                }
                return;
            }
            const std::optional<Window> w = window(done);
            if (!w)
                return;
            std::size_t first = w->first < done ? done : w->first;
            // A match starts on a character; these patterns all begin with an ASCII one.
            while (first <= w->last && first < subject.size() &&
                   (static_cast<unsigned char>(subject[first]) & 0xC0) == 0x80)
                ++first;
            if (first <= w->last && findStartingWithin(subject, first, w->last, m)) {
                const auto s = m.start();
                const auto e = m.end();
                if (!body(static_cast<const Match &>(m)))
                    return;
                done = e > s ? e : e + 1;
            } else {
                done = w->anchor + 1;
            }
        }
    }

private:
    friend class Match;
    pcre2_real_code_8 *code_ = nullptr;
    pcre2_real_code_8 *anchored_ = nullptr;
    pcre2_real_code_8 *windowed_ = nullptr; // accepts an offset limit; only when asked for
    int captures_ = 0;
};

} // namespace tarnwick::redaction
