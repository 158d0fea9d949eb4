#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <utf8proc.h>

#include <vector>

namespace tarnwick {

namespace {

constexpr std::string_view kClosing = "-----";

// The line without the characters at its start whose first scalar is white space.
std::string_view trimmedStart(std::string_view line) {
    const auto bounds = text::graphemeBounds(line);
    std::size_t k = 0;
    while (k + 1 < bounds.size()) {
        std::size_t at = bounds[k];
        if (!text::isWhitespaceOrNewline(text::nextScalar(line, at)))
            break;
        ++k;
    }
    return line.substr(bounds[k]);
}

// When `line` starts, character by character, with `prefix`, the rest after it.
std::optional<std::string_view> afterPrefix(std::string_view line, std::string_view prefix) {
    const auto bounds = text::graphemeBounds(line);
    const auto count = text::graphemeCount(prefix);
    if (bounds.size() - 1 < count)
        return std::nullopt;
    if (!text::canonicallyEqual(line.substr(0, bounds[count]), prefix))
        return std::nullopt;
    return line.substr(bounds[count]);
}

// When `text` ends, character by character, with the closing hyphens, the text before them.
std::optional<std::string_view> beforeClosing(std::string_view text) {
    const auto bounds = text::graphemeBounds(text);
    const auto count = text::graphemeCount(kClosing);
    if (bounds.size() - 1 < count)
        return std::nullopt;
    const auto cut = bounds[bounds.size() - 1 - count];
    if (!text::canonicallyEqual(text.substr(cut), kClosing))
        return std::nullopt;
    return text.substr(0, cut);
}

bool isLineFeedAt(std::string_view text, std::size_t i) {
    return text[i] == '\n' && !(i > 0 && text[i - 1] == '\r');
}

std::vector<std::string_view> armorLines(std::string_view text) {
    if (!text.empty() && isLineFeedAt(text, text.size() - 1))
        text.remove_suffix(1);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isLineFeedAt(text, i)) {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    lines.push_back(text.substr(start));
    return lines;
}

bool onlyWhiteSpace(std::string_view s) {
    for (auto c : text::scalars(s))
        if (!text::isWhitespaceOrNewline(c))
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
    case ArmorError::tooLarge:
        return "tooLarge";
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
    if (text.size() > handoffMaxArmoredBytes)
        return std::unexpected(ArmorError::tooLarge);
    const auto lines = armorLines(text);
    std::size_t begin = 0;
    std::optional<std::string_view> rest;
    for (; begin < lines.size(); ++begin)
        if ((rest = afterPrefix(trimmedStart(lines[begin]), handoffBeginMarker)))
            break;
    if (!rest)
        return std::unexpected(ArmorError::missingBegin);
    const auto nonce = beforeClosing(*rest);
    if (!nonce)
        return std::unexpected(ArmorError::badBegin);

    std::vector<std::string_view> payload;
    for (std::size_t i = begin + 1; i < lines.size(); ++i) {
        const auto endRest = afterPrefix(trimmedStart(lines[i]), handoffEndMarker);
        if (!endRest) {
            payload.push_back(lines[i]);
            continue;
        }
        const auto endNonce = beforeClosing(*endRest);
        if (!endNonce)
            return std::unexpected(ArmorError::missingEnd);
        if (!text::canonicallyEqual(*endNonce, *nonce))
            return std::unexpected(ArmorError::nonceMismatch);
        std::string joined;
        for (std::size_t k = 0; k < payload.size(); ++k) {
            if (k)
                joined += '\n';
            joined.append(payload[k]);
        }
        if (onlyWhiteSpace(joined))
            return std::unexpected(ArmorError::emptyPayload);
        return Dearmored{std::string(*nonce), std::move(joined)};
    }
    return std::unexpected(ArmorError::missingEnd);
}

} // namespace tarnwick
