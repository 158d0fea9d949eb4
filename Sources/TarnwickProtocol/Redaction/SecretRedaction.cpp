// The secret redactor's passes over free text: private-key blocks, vendor tokens, webhook
// addresses, URL credentials, headers, cookies, command-line credential flags, signed URLs,
// assignments and bare credentials, in a fixed order.

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"
#include "TarnwickProtocol/Redaction/TokenFormats.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace tarnwick::redaction {

namespace {

thread_local bool reviewing = false;

// Restores the review flag of the calling thread when the binding call returns.
class ReviewScope {
public:
    explicit ReviewScope(bool on) : saved_(reviewing) { reviewing = on; }
    ~ReviewScope() { reviewing = saved_; }
    ReviewScope(const ReviewScope &) = delete;
    ReviewScope &operator=(const ReviewScope &) = delete;

private:
    bool saved_;
};

bool isASCIIWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool hasNumeric(std::string_view s) {
    for (auto c : text::scalars(s))
        if (isNumeric(c))
            return true;
    return false;
}

bool allNumeric(std::string_view s) {
    for (auto c : text::scalars(s))
        if (!isNumeric(c))
            return false;
    return true;
}

// The range of the first capture group, from `from` on, that took part in the match.
std::optional<Range> firstParticipating(const Match &m, int from) {
    for (int g = from; g <= m.groupCount(); ++g)
        if (auto r = m.group(g))
            return *r;
    return std::nullopt;
}

using Accept = std::function<bool(const Match &, std::string_view)>;

// Names, for a pattern whose matches all begin near an anchor literal, the windows in which
// its matches may start (see Pattern::enumerateNear); empty: the whole text is searched.
using Windows = std::function<std::optional<Pattern::Window>(std::size_t from)>;

template <typename Body>
void eachMatch(const Pattern &pattern, std::string_view text, const Windows &near, Body &&body) {
    if (near)
        pattern.enumerateNear(text, near, body);
    else
        pattern.enumerate(text, body);
}

// Each step names what it replaces; the pass rebuilds the text only when there is something.
using Step = Edit;

Step replaced(std::string_view, std::vector<Range> ranges, std::string_view replacement) {
    return {std::move(ranges), replacement};
}

Step mask(std::string_view text, const Pattern &pattern, std::optional<int> group,
          const Accept &accept, const Windows &near = nullptr) {
    std::vector<Range> ranges;
    eachMatch(pattern, text, near, [&](const Match &m) {
        const auto range = group ? m.group(*group) : firstParticipating(m, 1);
        if (!range || range->first == range->second)
            return true;
        if (isMasked(slice(text, *range)))
            return true;
        if (accept && !accept(m, text))
            return true;
        ranges.push_back(*range);
        return true;
    });
    return replaced(text, std::move(ranges), SecretRedactor::marker);
}

Step maskValue(std::string_view text, const Pattern &pattern, std::optional<int> group,
               const std::function<bool(std::string_view)> &rule, const Windows &near = nullptr) {
    return mask(
        text, pattern, group,
        [&](const Match &m, std::string_view t) {
            const auto value = firstParticipating(m, 1);
            return value && rule(slice(t, *value));
        },
        near);
}

Step maskKeep(std::string_view text, const Pattern &pattern,
              const std::function<bool(const Match &, std::string_view, std::string_view)> &rule) {
    std::vector<Range> ranges;
    pattern.enumerate(text, [&](const Match &m) {
        const auto range = firstParticipating(m, 2);
        if (!range || range->first == range->second)
            return true;
        const auto value = slice(text, *range);
        if (isMasked(value))
            return true;
        if (rule(m, text, value))
            ranges.push_back(*range);
        return true;
    });
    return replaced(text, std::move(ranges), SecretRedactor::marker);
}

// Windows before each case-insensitive occurrence of an anchor word: a match contains the word
// once, at most `lead` bytes after its start. Only for texts in which no character folds onto
// an ASCII letter, where the pattern's case-insensitive word and an ASCII comparison agree.
Windows nearWord(std::string_view text, std::string_view word, std::size_t lead) {
    return [finder = CaselessFinder(text, word),
            lead](std::size_t from) mutable -> std::optional<Pattern::Window> {
        const auto p = finder.find(from);
        if (p == std::string_view::npos)
            return std::nullopt;
        return Pattern::Window{p >= lead ? p - lead : 0, p, p};
    };
}

// Windows at the options of `options` whose next bytes are those of one of `names` ("b",
// "-c"), for patterns whose every match begins with such an option.
Windows atOptions(std::string_view text, const std::vector<std::size_t> &options,
                  std::initializer_list<std::string_view> names) {
    return [text, &options, names = std::vector<std::string_view>(names),
            k = std::size_t{0}](std::size_t from) mutable -> std::optional<Pattern::Window> {
        const auto named = [&](std::size_t p) {
            for (const auto name : names)
                if (text.substr(p + 1).starts_with(name))
                    return true;
            return false;
        };
        while (k < options.size() && (options[k] < from || !named(options[k])))
            ++k;
        if (k == options.size())
            return std::nullopt;
        const auto p = options[k];
        return Pattern::Window{p, p, p};
    };
}

Step redactAuthorization(std::string_view text) {
    const auto &pats = patterns();
    // The header name holds no letter that another character folds onto, so its anchor can
    // always be searched for without case; "proxy-" may stand before it.
    const auto near = nearWord(text, "authorization", 6);
    return mask(
        text, pats.authorization, 2,
        [&](const Match &m, std::string_view t) {
            const auto credential = slice(t, *m.group(2));
            if (isPlaceholder(credential) || isNonSecretWord(credential))
                return false;
            const auto units = text::utf16Length(credential);
            if (m.group(1))
                return units > 5;
            if (units > 5 && hasNumeric(credential))
                return true;
            return units > 19 && !pats.identifierPath.matches(credential);
        },
        near);
}

bool isBasicCredential(std::string_view value) {
    std::string padded(value);
    while (padded.size() % 4 != 0)
        padded += '=';
    const auto bytes = crypto::base64Decode(padded);
    if (!bytes)
        return false;
    const std::string_view decoded(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    if (!text::isValidUTF8(decoded))
        return false;
    if (decoded.find(':') == decoded.npos)
        return false;
    for (unsigned char c : decoded)
        if (c < 0x20)
            return false;
    return true;
}

} // namespace

bool isSecretCookie(std::string_view value) {
    static constexpr std::array<std::string_view, 12> kAttributes = {
        "path",     "domain",   "expires",     "max-age", "samesite", "secure",
        "httponly", "priority", "partitioned", "version", "comment",  "discard"};
    static constexpr std::array<std::string_view, 12> kSessionWords = {
        "sess", "sid",      "tok",   "auth", "jwt",    "csrf",
        "xsrf", "remember", "login", "key",  "secret", "pass"};
    for (std::size_t start = 0; start <= value.size();) {
        auto end = value.find(';', start);
        if (end == std::string_view::npos)
            end = value.size();
        auto piece = value.substr(start, end - start);
        start = end + 1;
        while (!piece.empty() && isBlank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && isBlank(piece.back()))
            piece.remove_suffix(1);
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue; // an attribute without a value (Secure, HttpOnly) or no cookie
        const auto name = text::lowercased(piece.substr(0, eq));
        const auto v = piece.substr(eq + 1);
        if (std::find(kAttributes.begin(), kAttributes.end(), name) != kAttributes.end())
            continue;
        for (const auto word : kSessionWords)
            if (name.find(word) != std::string::npos)
                return !v.empty();
        const bool plain = v.size() <= 16 && std::all_of(v.begin(), v.end(), [](char c) {
                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                      c == '-' || c == '_' || c == '.';
                           });
        if (!plain)
            return true;
    }
    return false;
}

std::string replacing(std::string_view text, const std::vector<Range> &ranges,
                      std::string_view replacement) {
    std::string out;
    replacingInto(out, text, ranges, replacement);
    return out;
}

namespace {

// The ranges that a rebuild replaces: in order, none overlapping one before it, and in review
// mode none whose text holds white space or shell structure.
std::vector<Range> rangesToReplace(std::string_view text, const std::vector<Range> &ranges,
                                   std::string_view replacement) {
    const bool review = reviewing && replacement != SecretRedactor::privateKeyMarker;
    std::vector<Range> kept;
    kept.reserve(ranges.size());
    std::size_t cursor = 0;
    for (const auto &[start, end] : ranges) {
        if (start < cursor)
            continue;
        if (review) {
            const auto piece = text.substr(start, end - start);
            bool structural = piece.find_first_of("|;&<>$`") != piece.npos;
            if (!structural)
                for (auto c : text::scalars(piece))
                    if (text::isWhitespaceOrNewline(c)) {
                        structural = true;
                        break;
                    }
            if (structural)
                continue;
        }
        kept.emplace_back(start, end);
        cursor = end;
    }
    return kept;
}

// Whether the text can be rebuilt where it stands: at no point does what was written run
// ahead of what is still to be read.
bool shrinksThroughout(const std::vector<Range> &kept, std::size_t replacement) {
    std::ptrdiff_t ahead = 0;
    for (const auto &[start, end] : kept) {
        ahead +=
            static_cast<std::ptrdiff_t>(replacement) - static_cast<std::ptrdiff_t>(end - start);
        if (ahead > 0)
            return false;
    }
    return true;
}

// Rebuilds `buffer` where it stands for ranges that make it longer, from its end backwards,
// when its storage has the room.
bool growInPlace(std::string &buffer, const std::vector<Range> &kept,
                 std::string_view replacement) {
    // From the end backwards, what is written must never run ahead of what is still to be
    // read: each piece of the text moves towards the end or stays, that is every head of the
    // ranges lengthens the text (a piece moves by what the ranges before it add).
    std::ptrdiff_t behind = 0;
    for (const auto &[start, end] : kept) {
        behind += static_cast<std::ptrdiff_t>(replacement.size()) -
                  static_cast<std::ptrdiff_t>(end - start);
        if (behind < 0)
            return false;
    }
    const std::size_t size = buffer.size() + static_cast<std::size_t>(behind);
    if (size > buffer.capacity())
        return false;
    const std::size_t old = buffer.size();
    buffer.resize(size);
    char *data = buffer.data();
    std::size_t readEnd = old;
    std::size_t writeEnd = size;
    for (std::size_t i = kept.size(); i-- > 0;) {
        const std::size_t tail = readEnd - kept[i].second;
        std::memmove(data + writeEnd - tail, data + kept[i].second, tail);
        writeEnd -= tail;
        std::memcpy(data + writeEnd - replacement.size(), replacement.data(), replacement.size());
        writeEnd -= replacement.size();
        readEnd = kept[i].first;
    }
    return true; // the text before the first range stays where it was
}

// Rebuilds `buffer` where it stands, for ranges that shrink it throughout.
void replaceInPlace(std::string &buffer, const std::vector<Range> &kept,
                    std::string_view replacement) {
    char *data = buffer.data();
    std::size_t written = kept.empty() ? buffer.size() : kept.front().first;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::memcpy(data + written, replacement.data(), replacement.size());
        written += replacement.size();
        const std::size_t from = kept[i].second;
        const std::size_t to = i + 1 < kept.size() ? kept[i + 1].first : buffer.size();
        std::memmove(data + written, data + from, to - from);
        written += to - from;
    }
    buffer.resize(written);
}

} // namespace

void replacingInto(std::string &out, std::string_view text, const std::vector<Range> &ranges,
                   std::string_view replacement, std::vector<Range> *replaced) {
    out.clear();
    const auto kept = rangesToReplace(text, ranges, replacement);
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (const auto &[start, end] : kept) {
        out.append(text.substr(cursor, start - cursor));
        out.append(replacement);
        cursor = end;
    }
    out.append(text.substr(cursor));
    if (replaced)
        replaced->insert(replaced->end(), kept.begin(), kept.end());
}

namespace {

// Windows before the header names of the secret-header step: each name ends in "-key" or
// "-token", at most 21 bytes after its start, and holds no other such ending.
Windows nearHeaderNames(std::string_view text) {
    // The names' "k" is the rare letter to look for: "-key" has it one byte after the hyphen,
    // "-token" three. Successive "k"s give their hyphens in text order.
    return [text, ks = CaselessFinder(text, "k")](
               std::size_t from) mutable -> std::optional<Pattern::Window> {
        for (std::size_t at = from + 1;;) {
            const auto q = ks.find(at);
            if (q == CaselessFinder::npos)
                return std::nullopt;
            std::size_t p = CaselessFinder::npos;
            if (q >= 1 && startsCaseless(text, q - 1, "-key"))
                p = q - 1;
            else if (q >= 3 && startsCaseless(text, q - 3, "-token"))
                p = q - 3;
            if (p != CaselessFinder::npos && p >= from)
                return Pattern::Window{p >= 21 ? p - 21 : 0, p, p};
            at = q + 1;
        }
    };
}

bool containsBytes(std::string_view text, std::string_view needle) {
    return findBytes(text, needle) != std::string_view::npos;
}

// Whether the text holds the hyphens and the word of an END line ("-----END", "---- END").
bool containsKeyFooter(std::string_view text) {
    for (std::size_t at = findBytes(text, "END"); at != std::string_view::npos;
         at = findBytes(text, "END", at + 3))
        if (at >= 5 && (text.substr(at - 5, 5) == "-----" || text.substr(at - 5, 5) == "---- "))
            return true;
    return false;
}

bool containsByte(std::string_view text, char c) {
    return std::memchr(text.data(), c, text.size()) != nullptr;
}

// The texts of one redaction: each step's result goes into a buffer that holds neither the
// pass's input nor the text the step read, so large texts are not allocated step by step.
struct Buffers {
    std::array<std::string, 3> text;
    std::string &other(std::string_view a, std::string_view b) {
        for (auto &buffer : text)
            if (buffer.data() != a.data() && buffer.data() != b.data())
                return buffer;
        return text[0]; // not reached: three buffers, two texts
    }
};

// Where a pass put its markers, in the coordinates of the text it gives, kept as its steps
// rebuild the text.
struct PassEdits {
    std::vector<std::size_t> starts; // sorted
    std::size_t longest = 0;         // the longest marker
    bool acrossLines = false;        // some replaced range held a line feed
    // The pass's input held a key armour's words ("BEGIN", "Private-Lines:", "kty"). Without
    // them, neither does what the pass gives: its steps replace ranges with markers, which hold
    // none of these and begin and end with brackets that none of them holds.
    bool armour = true;
    LowerGates gates{std::string_view(), 0};

    // `replaced` are the ranges of `text` that a step replaced with `marker` bytes.
    void follow(std::string_view text, const std::vector<Range> &replaced, std::size_t marker) {
        longest = std::max(longest, marker);
        std::vector<std::size_t> moved;
        moved.reserve(starts.size() + replaced.size());
        std::size_t k = 0;
        std::ptrdiff_t shift = 0;
        const auto place = [&](std::size_t at) {
            moved.push_back(at + static_cast<std::size_t>(shift));
        };
        for (const auto &[first, second] : replaced) {
            while (k < starts.size() && starts[k] < first)
                place(starts[k++]);
            while (k < starts.size() && starts[k] < second)
                ++k; // a marker inside the range is gone with it
            place(first);
            shift +=
                static_cast<std::ptrdiff_t>(marker) - static_cast<std::ptrdiff_t>(second - first);
            acrossLines =
                acrossLines || std::memchr(text.data() + first, '\n', second - first) != nullptr;
        }
        while (k < starts.size())
            place(starts[k++]);
        starts = std::move(moved);
    }
};

// Where the markers of a pass stand in the text the pass was given, kept as its steps rebuild
// the text: a step that replaces part of an earlier marker takes the whole of it.
struct InputRanges {
    struct Marker {
        std::size_t start = 0, end = 0; // in the text as the steps have left it
        Range input;                    // in the text the pass was given
        bool privateKey = false;
    };
    std::vector<Marker> markers;

    void follow(const std::vector<Range> &replaced, std::string_view marker) {
        std::vector<Marker> moved;
        moved.reserve(markers.size() + replaced.size());
        std::size_t k = 0;
        std::ptrdiff_t grown = 0; // what the markers before a position added to the text
        std::ptrdiff_t shift = 0; // what this step's markers so far moved the text by
        const auto input = [&](std::size_t at) {
            return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) - grown);
        };
        const auto pass = [&](const Marker &m) {
            grown += static_cast<std::ptrdiff_t>(m.end - m.start) -
                     static_cast<std::ptrdiff_t>(m.input.second - m.input.first);
        };
        for (const auto &[first, second] : replaced) {
            while (k < markers.size() && markers[k].end <= first) {
                auto m = markers[k++];
                pass(m);
                m.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m.start) + shift);
                m.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m.end) + shift);
                moved.push_back(m);
            }
            const bool startsInside = k < markers.size() && markers[k].start <= first;
            Range in{startsInside ? markers[k].input.first : input(first), 0};
            std::optional<Marker> last;
            while (k < markers.size() && markers[k].start < second) {
                last = markers[k++];
                pass(*last);
            }
            in.second = last && last->end >= second ? last->input.second : input(second);
            const auto start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first) + shift);
            moved.push_back(
                {start, start + marker.size(), in, marker == SecretRedactor::privateKeyMarker});
            shift += static_cast<std::ptrdiff_t>(marker.size()) -
                     static_cast<std::ptrdiff_t>(second - first);
        }
        for (; k < markers.size(); ++k) {
            auto m = markers[k];
            m.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m.start) + shift);
            m.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m.end) + shift);
            moved.push_back(m);
        }
        markers = std::move(moved);
    }
};

// The gate words that a step needs somewhere in the text rather than in its match (curl's and
// wget's flags, netrc's lines): a pass over an excerpt takes them from the whole text.
constexpr std::uint32_t textWideGates =
    gateWords({GateWord::curl, GateWord::wget, GateWord::http, GateWord::machine, GateWord::login});

// One run of every step; nothing when no step replaced anything, else the new text, which
// lives in one of the buffers. `wholeText` gives the text-wide gates when the input is an
// excerpt.
std::optional<std::string_view> runPass(std::string_view input, Buffers &buffers,
                                        const LowerGates *wholeText = nullptr,
                                        PassEdits *edits = nullptr,
                                        InputRanges *tracked = nullptr) {
    if (input.size() < 16 && text::utf16Length(input) < 4)
        return std::nullopt;
    const auto &pats = patterns();
    std::string_view t = input;
    bool changed = false;
    std::size_t rebuilds = 0; // how many times a step changed the text
    std::vector<Range> replaced;
    const auto apply = [&](const Step &step) {
        if (step.ranges.empty())
            return;
        replaced = rangesToReplace(t, step.ranges, step.replacement);
        if (replaced.empty())
            return;
        if (edits)
            edits->follow(t, replaced, step.replacement.size());
        if (tracked)
            tracked->follow(replaced, step.replacement);
        // A text already in a buffer of this pass that only shrinks is rebuilt where it
        // stands; otherwise into another buffer.
        std::string *own = nullptr;
        for (auto &buffer : buffers.text)
            if (t.data() != input.data() && buffer.data() == t.data() && buffer.size() == t.size())
                own = &buffer;
        if (own && shrinksThroughout(replaced, step.replacement.size())) {
            replaceInPlace(*own, replaced, step.replacement);
            t = *own;
        } else if (own && growInPlace(*own, replaced, step.replacement)) {
            t = *own;
        } else {
            auto &out = buffers.other(input, t);
            out.clear();
            // Room for later steps to write longer markers where they stand.
            out.reserve(t.size() + t.size() / 16 + 64);
            std::size_t cursor = 0;
            for (const auto &[start, end] : replaced) {
                out.append(t.substr(cursor, start - cursor));
                out.append(step.replacement);
                cursor = end;
            }
            out.append(t.substr(cursor));
            t = out;
        }
        changed = true;
        ++rebuilds;
    };
    // Replacements only put ASCII markers in place of whole characters, so this holds for
    // every step's text.
    const bool ascii = isASCIIText(input);
    const bool folds = !ascii && foldsOntoASCII(input);
    const auto unlessFolds = [folds](Windows near) { return folds ? nullptr : near; };

    // A step that may read across lines or through encodings; another pass over its lines
    // alone would not see what it sees.
    const auto applyWide = [&](const Step &step) {
        if (step.ranges.empty())
            return;
        apply(step);
        if (edits)
            edits->acrossLines = true;
    };
    // The steps that find each marker's secrets in turn: private keys first.
    const auto applyBoth = [&](Step (*find)(std::string_view, bool &)) {
        bool more = false;
        applyWide(find(t, more));
        if (more)
            applyWide(find(t, more));
    };
    // A key's armour, or the END line of one whose BEGIN line was cut off.
    const bool begin = containsBytes(t, "BEGIN") || containsKeyFooter(t);
    if (begin)
        applyWide(redactPrivateKeys(t));
    const bool putty = containsBytes(t, "Private-Lines:");
    if (putty)
        applyWide(redactPuttyKeys(t));
    const bool jwk = containsBytes(t, "kty");
    if (jwk)
        applyWide(redactJWKMembers(t));
    if (edits)
        edits->armour = begin || putty || jwk;
    apply(redactProviderTokens(t));
    apply(redactTokenShapes(t));
    if (containsBytes(t, ":AA"))
        apply(mask(t, pats.botToken, 0,
                   [](const Match &m, std::string_view s) { return isTokenStart(s, m.start()); }));
    applyBoth(redactEncodedSecrets);
    apply(mask(t, pats.webhooks, 1, nullptr));
    if (containsBytes(t, "://"))
        apply(maskValue(t, pats.urlUserInfo, 1,
                        [](std::string_view v) { return isSecretUserInfo(v); }));

    // The gates on the lower-cased text are taken once, here. Most of them only spare a step
    // that could not match anyway (its pattern, or for assignments the secret-name test, needs
    // the gate's word), and such a step finds its own anchors quickly; the gates of the curl,
    // wget and netrc steps decide what the step may replace, and are always taken.
    using W = GateWord;
    std::uint32_t wanted = wholeText ? 0 : textWideGates;
    if (folds)
        wanted |= gateWords({W::key, W::token, W::cookie});
    const LowerGates inText(t, wanted);
    const auto gate = [&](W word) {
        const bool textWide = (textWideGates >> static_cast<unsigned>(word)) & 1u;
        return wholeText && textWide ? wholeText->contains(word) : inText.contains(word);
    };
    if (edits)
        edits->gates = inText;

    apply(redactAuthorization(t));
    if (containsByte(t, '%') && CaselessFinder(t, "authorization").find(0) != CaselessFinder::npos)
        apply(redactEncodedAuthorization(t));
    // Without characters that fold onto ASCII letters, the steps search near their anchors;
    // with them, they search the whole text behind their gates.
    if (!folds || gate(W::key) || gate(W::token))
        apply(mask(
            t, pats.secretHeaders, 1,
            [](const Match &m, std::string_view s) {
                const auto start = m.start();
                if (start > 0 && isASCIIWordByte(s[start - 1]))
                    return false;
                const auto value = slice(s, *m.group(1));
                return !isPlaceholder(value) && !isNonSecretWord(value);
            },
            unlessFolds(nearHeaderNames(t))));
    if (!folds || gate(W::cookie))
        apply(maskValue(
            t, pats.cookieHeader, 1,
            [](std::string_view v) {
                return v.contains("=") && !isPlaceholder(v) && isSecretCookie(v);
            },
            unlessFolds(nearWord(t, "cookie", 4))));
    // Their options begin with a hyphen and a letter that seldom follows one: the searches
    // start only there.
    const bool curl = gate(W::curl);
    const bool users = curl || gate(W::wget) || gate(W::http);
    std::vector<std::size_t> options;
    if (curl || users)
        options = userAndCookieOptions(t);
    if (curl && !options.empty()) {
        const std::size_t before = rebuilds;
        apply(mask(t, pats.curlCookie, std::nullopt, nullptr, atOptions(t, options, {"b", "-c"})));
        if (rebuilds != before)
            options = userAndCookieOptions(t);
    }
    if (users && !options.empty())
        apply(maskValue(
            t, pats.userFlag, 1,
            [](std::string_view v) { return !isPlaceholder(v) && !allNumeric(v); },
            atOptions(t, options, {"u", "-u", "-p"})));
    const auto notPlaceholder = [](std::string_view v) { return !isPlaceholder(v); };
    apply(maskValue(t, pats.mysqlPassword, std::nullopt, notPlaceholder));
    apply(maskValue(t, pats.sshpassPassword, std::nullopt, notPlaceholder));
    apply(redactClientPasswords(t));
    if (gate(W::machine) && gate(W::login))
        apply(maskValue(t, pats.netrcPassword, 1, notPlaceholder));
    if (containsBytes(t, "--"))
        apply(maskKeep(t, pats.secretFlag,
                       [](const Match &m, std::string_view s, std::string_view value) {
                           return SecretRedactor::isSecretKeyName(slice(s, *m.group(1))) &&
                                  !isPlaceholder(value) && !isNonSecretWord(value);
                       }));
    if (containsByte(t, '=') && (containsByte(t, '?') || containsByte(t, '&')))
        apply(mask(t, pats.signedQuery, 2, [](const Match &m, std::string_view s) {
            const auto value = slice(s, *m.group(2));
            if (isPlaceholder(value))
                return false;
            const auto name = text::lowercased(slice(s, *m.group(1)));
            if (name == "code" || name == "key" || name == "auth" || name == "session" ||
                name == "sid")
                return text::utf16Length(value) > 15;
            return true;
        }));
    if (containsBytes(t, "\\u"))
        apply(redactEscapedKeys(t));
    // Markup's elements need "</"; its value attributes and name/value pairs the word.
    const bool elements = containsBytes(t, "</");
    const bool values = CaselessFinder(t, "value").find(0) != CaselessFinder::npos;
    if (elements || (values && containsByte(t, '<')))
        apply(redactMarkup(t, elements, values));
    if (values && containsByte(t, '"'))
        apply(redactNameValuePairs(t));
    applyWide(redactStructuredValues(t, values));
    applyWide(redactCommandCredentials(t));
    if (containsByte(t, '=') || containsByte(t, ':'))
        apply(redactAssignments(t));
    applyWide(redactNamedValues(t));
    if (!ascii && firstNonASCII(t, 0) != std::string_view::npos) // ASCII in, ASCII throughout
        applyWide(redactFoldedNames(t));
    apply(maskValue(t, pats.bareBearer, 1,
                    [](std::string_view v) { return text::utf16Length(v) > 19 || hasNumeric(v); }));
    if (containsBytes(t, "Basic"))
        apply(maskValue(t, pats.bareBasic, 1,
                        [](std::string_view v) { return isBasicCredential(v); }));
    // Last, what the steps find once the text's escapes are read.
    applyBoth(redactDecodedReading);
    if (!changed)
        return std::nullopt;
    return t;
}

} // namespace

std::string pass(std::string_view input) {
    Buffers buffers;
    const auto out = runPass(input, buffers);
    return std::string(out ? *out : input);
}

std::vector<PassRange> passRanges(std::string_view input) {
    Buffers buffers;
    InputRanges tracked;
    runPass(input, buffers, nullptr, nullptr, &tracked);
    std::vector<PassRange> ranges;
    ranges.reserve(tracked.markers.size());
    for (const auto &m : tracked.markers)
        ranges.push_back({m.input, m.privateKey});
    return ranges;
}

namespace {

bool isBlankLine(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size())
        if (!text::isWhitespaceOrNewline(text::nextScalar(line, pos)))
            return false;
    return true;
}

// The line around `at`: [start, end) without its line feed.
Range lineAround(std::string_view text, std::size_t at) {
    std::size_t start = std::min(at, text.size());
    while (start > 0 && text[start - 1] != '\n')
        --start;
    const auto *feed =
        static_cast<const char *>(std::memchr(text.data() + start, '\n', text.size() - start));
    return {start, feed ? static_cast<std::size_t>(feed - text.data()) : text.size()};
}

bool isBase64Character(char c) {
    return isASCIIWordByte(c) || c == '+' || c == '/' || c == '-';
}

// Whether the marker at `at` stands inside a run of base64 that may be wrapped over lines
// beyond the ones around it: such a run decodes differently once a marker cuts it.
bool markerInWrappedBase64(std::string_view text, std::size_t at) {
    const std::size_t length = text.substr(at).starts_with(SecretRedactor::privateKeyMarker)
                                   ? SecretRedactor::privateKeyMarker.size()
                                   : SecretRedactor::marker.size();
    const bool touches = (at > 0 && isBase64Character(text[at - 1])) ||
                         (at + length < text.size() && isBase64Character(text[at + length]));
    if (!touches)
        return false;
    // A wrapped line: forty characters of base64 or more at the start or end of a line next
    // to the marker's, or of its own.
    const Range line = lineAround(text, at);
    const auto wrapped = [&](Range r) {
        const auto l = slice(text, r);
        std::size_t head = 0, tail = 0;
        while (head < l.size() && isBase64Character(l[head]))
            ++head;
        while (tail < l.size() && isBase64Character(l[l.size() - 1 - tail]))
            ++tail;
        return head >= 40 || tail >= 40;
    };
    return wrapped(line) || (line.first > 0 && wrapped(lineAround(text, line.first - 1))) ||
           (line.second < text.size() && wrapped(lineAround(text, line.second + 1)));
}

// Whether another pass over `text` would change nothing, or nothing when that takes a pass
// over the whole text; `edits` are where the pass that made it put its markers. A pass
// replaces ranges of single lines with markers, and every step but the netrc step and those
// that read key armours, wrapped base64 or escaped text reads its match from one line, or from
// lines that only white space separates (a header's "\s{0,8}"): only there can another pass
// find what the last one did not. So the
// pass is tried on those lines alone, each widened by the line before and after it and the
// blank lines between, the groups kept apart by more line feeds than any match crosses, and
// with the text-wide gates of the pass that made the text (they only lose words as a pass
// replaces text, so they hold at least what the whole text's would).
std::optional<bool> settlesBesideItsEdits(std::string_view text, const PassEdits &edits) {
    if (edits.acrossLines || edits.starts.empty() ||
        (edits.armour && (containsBytes(text, "BEGIN") || containsBytes(text, "END") ||
                          containsBytes(text, "Private-Lines:") || containsBytes(text, "kty"))))
        return std::nullopt;
    if (edits.gates.contains(GateWord::machine) && edits.gates.contains(GateWord::login))
        return std::nullopt;
    std::string excerpt;
    std::size_t covered = 0; // the text before this is in the excerpt already
    for (const std::size_t at : edits.starts) {
        if (markerInWrappedBase64(text, at))
            return std::nullopt;
        if (at < covered)
            continue;
        Range group = lineAround(text, at);
        // The line before and the blank lines between, then the same after.
        while (group.first > 0) {
            const Range previous = lineAround(text, group.first - 1);
            group.first = previous.first;
            if (!isBlankLine(slice(text, previous)))
                break;
        }
        while (group.second < text.size()) {
            const Range next = lineAround(text, group.second + 1);
            group.second = next.second;
            if (!isBlankLine(slice(text, next)))
                break;
        }
        if (group.first < covered) {
            excerpt.append(text.substr(covered, group.second - covered)); // one group
        } else {
            if (!excerpt.empty())
                excerpt.append("\n\n\n\n\n\n\n\n\n\n");
            excerpt.append(slice(text, group));
        }
        covered = group.second;
        if (excerpt.size() > text.size() / 2)
            return std::nullopt; // no cheaper than the whole text
    }
    Buffers buffers;
    const auto next = runPass(excerpt, buffers, &edits.gates);
    if (Pattern::matchFailed())
        return std::nullopt;
    return !next || *next == excerpt;
}

std::string owned(std::string_view view, Buffers &buffers) {
    for (auto &buffer : buffers.text)
        if (buffer.data() == view.data() && buffer.size() == view.size())
            return std::move(buffer);
    return std::string(view);
}

std::string settle(std::string_view input) {
    Pattern::resetMatchFault();
    Buffers buffers;
    std::string_view view = input;
    for (int run = 0; run < 5; ++run) {
        PassEdits edits;
        const auto next = runPass(view, buffers, nullptr, &edits);
        if (Pattern::matchFailed())
            break; // an engine fault: fail closed
        // A step that replaced something may still have rebuilt the same text.
        if (!next || *next == view)
            return owned(view, buffers);
        if (settlesBesideItsEdits(*next, edits) == true)
            return owned(*next, buffers);
        view = *next;
    }
    return std::string(SecretRedactor::marker);
}

} // namespace

} // namespace tarnwick::redaction

namespace tarnwick {

std::string SecretRedactor::redact(std::string_view text) {
    return redaction::settle(text);
}

std::string SecretRedactor::maskForReview(std::string_view text) {
    redaction::ReviewScope scope(true);
    return redaction::settle(text);
}

} // namespace tarnwick
