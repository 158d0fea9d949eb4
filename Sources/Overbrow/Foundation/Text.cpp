/*
 * Trims, splits, compares and decodes text held in QString. The two trims share one loop and
 * differ in their predicate, and the three grapheme functions share one walk over cluster ends,
 * which a visitor can stop early. The decoders first ask the protocol library whether the bytes
 * are valid; the lossy one then repairs faults by hand, while the strict one gives up.
 */
#include "Overbrow/Foundation/Text.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <utf8proc.h>

#include <optional>

namespace overbrow::Text {

bool isWhiteSpace(char32_t c) {
    return tarnwick::text::isWhitespaceOrNewline(c);
}

bool isHorizontalSpace(char32_t c) {
    return c == 0x20 || c == 0x09;
}

namespace {

template <typename Predicate> QString trimmedBy(const QString &text, Predicate strip) {
    // Every member of the set lies in the Basic Multilingual Plane, so UTF-16 units suffice.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin).unicode()))
        ++begin;
    while (end > begin && strip(text.at(end - 1).unicode()))
        --end;
    // Nothing to strip: the implicitly shared string is returned without copying its characters.
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

} // namespace

QString trimmed(const QString &text) {
    return trimmedBy(text, [](char16_t c) { return isWhiteSpace(c); });
}

QString trimmedHorizontal(const QString &text) {
    return trimmedBy(text, [](char16_t c) { return isHorizontalSpace(c); });
}

// An empty text is blank too, as the loop finds nothing to object to.
bool isBlank(const QString &text) {
    for (const QChar c : text)
        if (!isWhiteSpace(c.unicode()))
            return false;
    return true;
}

namespace {

// The UTF-16 offsets at which each extended grapheme cluster ends. utf8proc carries the
// current rules (regional-indicator pairs, emoji sequences), which Qt 6.4's boundary finder
// does not fully know (it splits flags in two).
template <typename Visit> void forEachClusterEnd(const QString &text, Visit visit) {
    // utf8proc keeps its place in longer sequences here, such as which half of a flag comes next,
    // so one state must serve the whole walk, in order.
    utf8proc_int32_t state = 0;
    char32_t previous = 0;
    bool first = true;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t scalar = text.at(i).unicode();
        qsizetype width = 1;
        // A surrogate without its partner is passed on alone with width 1, so the walk always
        // advances and never reads past the end.
        if (QChar::isHighSurrogate(scalar) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            width = 2;
        }
        // The break is tested between the previous scalar and the one at `i`, so `i` is the end of
        // the cluster before it. The first scalar has no predecessor and is only remembered.
        if (!first && utf8proc_grapheme_break_stateful(utf8proc_int32_t(previous),
                                                       utf8proc_int32_t(scalar), &state)) {
            if (!visit(i))
                return;
        }
        first = false;
        previous = scalar;
        i += width;
    }
    // The last cluster has no scalar after it to reveal its end, so it is reported here; an empty
    // text reports none.
    if (!text.isEmpty())
        visit(text.size());
}

} // namespace

QStringList graphemes(const QString &text) {
    QStringList out;
    qsizetype start = 0;
    // Clusters touch, so the end of one is the start of the next and the pieces joined give back
    // the text.
    forEachClusterEnd(text, [&](qsizetype end) {
        out.append(text.mid(start, end - start));
        start = end;
        return true;
    });
    return out;
}

qsizetype graphemeCount(const QString &text) {
    qsizetype count = 0;
    forEachClusterEnd(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

// For "abc" and a count of 2, the visitor sees end 1, goes on, then cuts at end 2 and stops the
// walk. A count beyond the clusters leaves `cut` at the full length; zero or less gives an empty
// string.
QString graphemePrefix(const QString &text, qsizetype count) {
    if (count <= 0)
        return {};
    qsizetype seen = 0;
    qsizetype cut = text.size();
    forEachClusterEnd(text, [&](qsizetype end) {
        if (++seen < count)
            return true;
        cut = end;
        return false;
    });
    return text.left(cut);
}

bool canonicallyEqual(const QString &a, const QString &b) {
    // Identical strings skip the two normalizations, which build new strings.
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

QString fromUtf8Lossy(const QByteArray &bytes) {
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    if (tarnwick::text::isValidUTF8(view))
        return QString::fromUtf8(bytes);
    // Maximal subparts: a lead byte and the continuation bytes that could still have
    // completed it become one U+FFFD together; the byte that broke the sequence starts anew.
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            ++i;
            continue;
        }
        int length = 0;
        // Limits for the second byte only. The narrower ones below rule out overlong forms (E0,
        // F0), surrogates (ED) and values above U+10FFFF (F4).
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b == 0xE0)
            length = 3, low = 0xA0;
        else if (b == 0xED)
            length = 3, high = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF)
            length = 3;
        else if (b == 0xF0)
            length = 4, low = 0x90;
        else if (b == 0xF4)
            length = 4, high = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3)
            length = 4;
        // Bytes that cannot start a sequence, 80 to C1 and F5 to FF, are replaced one by one.
        if (length == 0) {
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For E2 82 AC the length is 3, so 0xFF
        // >> 4 leaves 0x2; adding six bits at a time gives 0x82, then 0x20AC, the euro sign.
        char32_t scalar = b & (0xFF >> (length + 1));
        std::size_t k = 1;
        for (; k < std::size_t(length); ++k) {
            if (i + k >= n)
                break;
            const unsigned char c = p[i + k];
            const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi)
                break;
            scalar = (scalar << 6) | (c & 0x3F);
        }
        if (k == std::size_t(length)) {
            out.append(QString::fromUcs4(&scalar, 1));
        } else {
            out.append(QChar(0xFFFD));
        }
        // `k` counts the bytes accepted, at least the lead byte, so the loop always advances. E2
        // 82 41 stops at k = 2: one U+FFFD, then 41 is read afresh as "A". ED A0 80 stops at k = 1
        // and gives three U+FFFD in all.
        i += k;
    }
    return out;
}

std::optional<QString> fromUtf8Strict(const QByteArray &bytes) {
    if (!tarnwick::text::isValidUTF8(
            std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace overbrow::Text
