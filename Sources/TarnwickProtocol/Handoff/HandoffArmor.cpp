#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <utf8proc.h>

namespace tarnwick {

namespace {

constexpr std::string_view kClosing = "-----";

// Walks a text's user-perceived characters (extended grapheme clusters) from its start, one at
// a time, looking no further ahead than the scalar after each: what a line starts with is
// judged without segmenting the whole line.
class Characters {
public:
    explicit Characters(std::string_view text) : text_(text) {}

    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ >= text_.size(); }
    // The first scalar of the next character.
    char32_t peek() const {
        std::size_t i = at_;
        return text::nextScalar(text_, i);
    }
    // Moves past the next character.
    void skip() {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        if (byte(at_) < 0x80 && (at_ + 1 == text_.size() || byte(at_ + 1) < 0x80)) {
            // Two ASCII characters always break apart, except a carriage return and a line feed.
            at_ += text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2 : 1;
            return;
        }
        utf8proc_int32_t state = 0;
        auto previous = static_cast<utf8proc_int32_t>(text::nextScalar(text_, at_));
        while (at_ < text_.size()) {
            std::size_t next = at_;
            const auto c = static_cast<utf8proc_int32_t>(text::nextScalar(text_, next));
            if (utf8proc_grapheme_break_stateful(previous, c, &state))
                return;
            previous = c;
            at_ = next;
        }
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The line without the characters at its start whose first scalar is white space.
std::string_view trimmedStart(std::string_view line) {
    Characters characters(line);
    while (!characters.atEnd() && text::isWhitespaceOrNewline(characters.peek()))
        characters.skip();
    return line.substr(characters.at());
}

// When `line` starts, character by character, with the ASCII `prefix`, the rest after it.
std::optional<std::string_view> afterPrefix(std::string_view line, std::string_view prefix) {
    // A character equal to a hyphen is the hyphen itself: most lines end the test here.
    if (line.empty() || line.front() != prefix.front())
        return std::nullopt;
    Characters characters(line);
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (characters.atEnd())
            return std::nullopt;
        characters.skip();
    }
    if (!text::canonicallyEqual(line.substr(0, characters.at()), prefix))
        return std::nullopt;
    return line.substr(characters.at());
}

// When `text` ends, character by character, with the closing hyphens, the text before them.
// No other character is equal to a hyphen, so the text ends with the five hyphen bytes, and
// the first of them starts a character of its own: only a prepended mark before it would take
// it in.
std::optional<std::string_view> beforeClosing(std::string_view text) {
    if (!text.ends_with(kClosing))
        return std::nullopt;
    const std::size_t cut = text.size() - kClosing.size();
    if (cut > 0) {
        std::size_t start = cut - 1;
        while (start > 0 && cut - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t end = start;
        char32_t previous = text::nextScalar(text, end);
        // A byte that ends no sequence of its own reads as a replacement character.
        if (end != cut)
            previous = 0xFFFD;
        if (!utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(previous), '-'))
            return std::nullopt;
    }
    return text.substr(0, cut);
}

// The text's lines, one at a time: cut at every line feed, and a carriage return right
// before a line feed ends the line with it (mail and some editors end lines so).
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        if (at_ > text_.size())
            return std::nullopt;
        const std::size_t feed = text_.find('\n', at_);
        const std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
        std::string_view line = text_.substr(at_, end - at_);
        if (feed != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        at_ = end + 1;
        return line;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool onlyWhiteSpace(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (!text::isWhitespaceOrNewline(text::nextScalar(s, i)))
            return false;
    return true;
}

void appendUpper(std::string &out, char32_t c) {
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    if (category != UTF8PROC_CATEGORY_LU) {
        // Characters whose upper case is several characters (ß, ligatures, Greek with
        // iota subscript) are exactly those whose full case folding expands; the upper case
        // of that folding is their full upper-case mapping.
        utf8proc_int32_t folded[8];
        utf8proc_int32_t boundClass = 0;
        const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), folded, 8,
                                               UTF8PROC_CASEFOLD, &boundClass);
        if (n > 1 && n <= 8) {
            for (utf8proc_ssize_t i = 0; i < n; ++i)
                text::appendUTF8(out, static_cast<char32_t>(utf8proc_toupper(folded[i])));
            return;
        }
    }
    text::appendUTF8(out,
                     static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
}

} // namespace

std::string_view name(ArmorError e) {
    switch (e) {
    case ArmorError::missingBegin:
        return "missingBegin";
    case ArmorError::badBegin:
        return "badBegin";
    case ArmorError::missingEnd:
        return "missingEnd";
    case ArmorError::nonceMismatch:
        return "nonceMismatch";
    case ArmorError::emptyPayload:
        return "emptyPayload";
    }
    return {};
}

std::string cleanNonce(std::string_view input) {
    std::string upper;
    for (auto c : text::scalars(input))
        appendUpper(upper, c);
    std::string out;
    for (auto c : text::scalars(upper))
        if (redaction::isAlphabetic(c) || redaction::isNumeric(c))
            text::appendUTF8(out, c);
    return out;
}

std::string nonceFromUUID(std::string_view uuid) {
    const auto bounds = text::graphemeBounds(uuid);
    const auto take = bounds.size() - 1 < 8 ? uuid.size() : bounds[8];
    return cleanNonce(uuid.substr(0, take));
}

std::string armor(std::string_view payload, std::string_view nonce) {
    const auto n = cleanNonce(nonce);
    std::string out;
    out.reserve(payload.size() + 2 * n.size() + 80);
    out.append(handoffBeginMarker).append(n).append(kClosing).append("\n");
    out.append(payload).append("\n");
    out.append(handoffEndMarker).append(n).append(kClosing);
    return out;
}

std::expected<Dearmored, ArmorError> dearmor(std::string_view text) {
    // One pass over the lines, each judged by its start; only the payload is copied, and no
    // more of it than a decoder could take.
    Lines lines(text);
    std::optional<std::string_view> rest;
    while (const auto line = lines.next())
        if ((rest = afterPrefix(trimmedStart(*line), handoffBeginMarker)))
            break;
    if (!rest)
        return std::unexpected(ArmorError::missingBegin);
    const auto nonce = beforeClosing(*rest);
    if (!nonce)
        return std::unexpected(ArmorError::badBegin);

    std::string json;
    bool blank = true;
    bool first = true;
    while (const auto line = lines.next()) {
        if (const auto endRest = afterPrefix(trimmedStart(*line), handoffEndMarker)) {
            const auto endNonce = beforeClosing(*endRest);
            if (!endNonce)
                return std::unexpected(ArmorError::missingEnd);
            if (!text::canonicallyEqual(*endNonce, *nonce))
                return std::unexpected(ArmorError::nonceMismatch);
            if (blank)
                return std::unexpected(ArmorError::emptyPayload);
            return Dearmored{std::string(*nonce), std::move(json)};
        }
        blank = blank && onlyWhiteSpace(*line);
        if (json.size() <= handoffMaxEncodedBytes) {
            if (!first)
                json += '\n';
            json.append(line->substr(0, handoffMaxEncodedBytes + 1 - json.size()));
        }
        first = false;
    }
    return std::unexpected(ArmorError::missingEnd);
}

} // namespace tarnwick
