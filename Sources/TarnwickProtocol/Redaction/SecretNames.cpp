// Whether a name denotes a secret and whether a value is a real secret rather than code, a
// type name, a reference, a sample or a word: the tests the redactor asks before it
// replaces anything.

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>

namespace tarnwick::redaction {

namespace {

constexpr std::array<std::string_view, 22> kSecretSuffixes = {
    "secret",          "password",    "passwd",
    "passphrase",      "passcode",    "pwd",
    "token",           "apikey",      "secretkey",
    "accesskey",       "privatekey",  "authkey",
    "credential",      "credentials", "cookie",
    "authorization",   "sessionkey",  "signingkey",
    "encryptionkey",   "accountkey",  "sharedaccesssignature",
    "connectionstring"};

const std::unordered_set<std::string_view> &benignTokenPrefixes() {
    static const std::unordered_set<std::string_view> set = {
        "next", "page", "continuation", "max",  "min",          "num", "eos",
        "bos",  "pad",  "unk",          "stop", "cancellation", "sync"};
    return set;
}

const std::unordered_set<std::string_view> &nonSecretWords() {
    static const std::unordered_set<std::string_view> set = {
        "true",   "false",   "null",     "nil",      "none",     "undefined", "string", "str",
        "int",    "integer", "bool",     "boolean",  "number",   "data",      "text",   "any",
        "object", "array",   "optional", "required", "password", "token",     "secret", "await",
        "new",    "self",    "this",     "bearer",   "basic",    "digest",    "yes",    "no"};
    return set;
}

constexpr std::array<std::string_view, 7> kCodeReferenceWords = {
    "token", "password", "secret", "key", "cred", "cookie", "auth"};

// One user-perceived character: its byte range and its first scalar.
struct Character {
    std::size_t start = 0;
    std::size_t end = 0;
    char32_t first = 0;
};

std::vector<Character> characters(std::string_view s) {
    const auto bounds = text::graphemeBounds(s);
    std::vector<Character> out;
    out.reserve(bounds.size() - 1);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        std::size_t at = bounds[k];
        out.push_back({bounds[k], bounds[k + 1], text::nextScalar(s, at)});
    }
    return out;
}

// The characters that have a numeric value without being in a number category: CJK
// ideographs used as numerals (one, ten, ten thousand, ...). A character is a number when it
// has any numeric type, so these count as numbers as well as letters.
constexpr char32_t kIdeographicNumerals[] = {
    0x3405,  0x3483,  0x382A,  0x3B4D,  0x4E00,  0x4E03,  0x4E07,  0x4E09,  0x4E5D,
    0x4E8C,  0x4E94,  0x4E96,  0x4EBF,  0x4EC0,  0x4EDF,  0x4EE8,  0x4F0D,  0x4F70,
    0x5104,  0x5146,  0x5169,  0x516B,  0x516D,  0x5341,  0x5343,  0x5344,  0x5345,
    0x534C,  0x53C1,  0x53C2,  0x53C3,  0x53C4,  0x56DB,  0x58F1,  0x58F9,  0x5E7A,
    0x5EFE,  0x5EFF,  0x5F0C,  0x5F0D,  0x5F0E,  0x5F10,  0x62FE,  0x634C,  0x67D2,
    0x6F06,  0x7396,  0x767E,  0x8086,  0x842C,  0x8CAE,  0x8CB3,  0x8D30,  0x9621,
    0x9646,  0x964C,  0x9678,  0x96F6,  0xF96B,  0xF973,  0xF978,  0xF9B2,  0xF9D1,
    0xF9D3,  0xF9FD,  0x20001, 0x20064, 0x200E2, 0x20121, 0x2092A, 0x20983, 0x2098C,
    0x2099C, 0x20AEA, 0x20AFD, 0x20B19, 0x22390, 0x22998, 0x23B1B, 0x2626D, 0x2F890,
};

bool scalarIs(char32_t c, const char *classPattern) {
    // Non-ASCII scalars only; the callers answer ASCII themselves.
    static thread_local std::string buffer;
    buffer.clear();
    text::appendUTF8(buffer, c);
    struct Classes {
        Pattern alphabetic{R"(\p{Alphabetic})", false};
        Pattern numeric{R"(\p{N})", false};
        Pattern upper{R"(\p{Uppercase})", false};
        Pattern lower{R"(\p{Lowercase})", false};
    };
    static const Classes classes;
    const Pattern *p = &classes.alphabetic;
    switch (classPattern[0]) {
    case 'n':
        p = &classes.numeric;
        break;
    case 'u':
        p = &classes.upper;
        break;
    case 'l':
        p = &classes.lower;
        break;
    default:
        break;
    }
    Match m(*p);
    return p->find(buffer, 0, m, true);
}

// Whether the first user-perceived character of s is exactly the ASCII character c.
bool firstCharacterIs(std::string_view s, char c) {
    return startsWithCharacters(s, std::string_view(&c, 1));
}

// Whether the last user-perceived character of s is exactly the ASCII character c.
bool lastCharacterIs(std::string_view s, char c) {
    if (s.empty() || s.back() != c)
        return false;
    if (s.size() == 1)
        return true;
    std::size_t i = s.size() - 1;
    do {
        --i;
    } while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
    const char32_t prev = text::nextScalar(s, i);
    return utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(prev),
                                   static_cast<utf8proc_int32_t>(c));
}

bool isEnvironmentStyleName(std::string_view name) {
    if (name.find('_') == name.npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool allNumeric(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isNumeric(text::nextScalar(s, i)))
            return false;
    }
    return true;
}

std::size_t numericCount(std::string_view s) {
    std::size_t n = 0, i = 0;
    if (isASCIIText(s)) {
        for (char c : s)
            n += c >= '0' && c <= '9';
        return n;
    }
    while (i < s.size()) {
        if (isNumeric(text::nextScalar(s, i)))
            ++n;
    }
    return n;
}

std::string joined(const std::vector<std::string> &words) {
    std::string out;
    for (const auto &w : words)
        out += w;
    return out;
}

// Whether the name holds one of the hint words, case-insensitively, as the hint pattern
// finds them. An ASCII name is compared byte by byte; only another character could fold onto
// one of the words' letters.
bool hasSecretNameHint(std::string_view name) {
    if (name.size() > 128)
        return patterns().secretNameHint.matches(name);
    // Byte by byte without case; the rest of a word is compared only where its first two
    // letters stand.
    const std::size_t n = name.size();
    const auto low = [&](std::size_t k) { return asciiLower(name[k]); };
    const auto at = [&](std::size_t i, std::string_view word) {
        if (word.size() > n - i)
            return false;
        for (std::size_t k = 2; k < word.size(); ++k)
            if (low(i + k) != word[k])
                return false;
        return true;
    };
    bool found = false;
    unsigned char high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        high |= static_cast<unsigned char>(name[i]);
        if (found || i + 1 >= n)
            continue;
        const char a = low(i), b = low(i + 1);
        switch (a) {
        case 's':
            found = (b == 'e' && at(i, "secret")) || (b == 'i' && at(i, "signature"));
            break;
        case 'p':
            found = (b == 'a' && at(i, "pass")) || b == 'w';
            break;
        case 't':
            found = b == 'o' && at(i, "token");
            break;
        case 'k':
            found = b == 'e' && at(i, "key");
            break;
        case 'c':
            found = (b == 'r' && at(i, "cred")) ||
                    (b == 'o' && (at(i, "cookie") || at(i, "connection")));
            break;
        case 'a':
            found = b == 'u' && at(i, "auth");
            break;
        default:
            break;
        }
    }
    if (high >= 0x80)
        return patterns().secretNameHint.matches(name);
    return found;
}

} // namespace

bool startsWithCharacters(std::string_view s, std::string_view asciiPrefix) {
    if (!s.starts_with(asciiPrefix))
        return false;
    if (s.size() == asciiPrefix.size())
        return true;
    // The prefix's last character must end where the prefix does: a combining mark after it
    // makes another character.
    std::size_t at = asciiPrefix.size();
    const char32_t next = text::nextScalar(s, at);
    return utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(asciiPrefix.back()),
                                   static_cast<utf8proc_int32_t>(next));
}

bool isAlphabetic(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return scalarIs(c, "alphabetic");
}

bool isNumeric(char32_t c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return scalarIs(c, "numeric") ||
           std::binary_search(std::begin(kIdeographicNumerals), std::end(kIdeographicNumerals), c);
}

bool isUppercaseScalar(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z';
    return scalarIs(c, "upper");
}

bool isLowercaseScalar(char32_t c) {
    if (c < 0x80)
        return c >= 'a' && c <= 'z';
    return scalarIs(c, "lower");
}

bool isLetterOrNumberCategory(char32_t c) {
    return isAlphabetic(c) || isNumeric(c);
}

std::size_t prefixWithinUnits(std::string_view text, std::size_t units) {
    if (text.size() <= units)
        return text.size(); // never more units than bytes
    // ASCII throughout: one unit per byte, and two ASCII characters other than CR LF are
    // never one character.
    if (isASCIIText(text.substr(0, units + 1)))
        return text[units - 1] == '\r' && text[units] == '\n' ? units + 1 : units;
    std::size_t i = 0, counted = 0;
    char32_t last = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const char32_t c = text::nextScalar(text, next);
        const std::size_t w = c >= 0x10000 ? 2 : 1;
        // A character whose first unit lies inside the span belongs to it, even when its
        // second unit lies past the cut.
        if (counted >= units)
            break;
        counted += w;
        last = c;
        i = next;
    }
    // Widen to the end of the character the cut falls in. Only the few scalars after the cut
    // are looked at, so that a long value costs no more than its first units.
    while (i > 0 && i < text.size()) {
        std::size_t after = i;
        const char32_t next = text::nextScalar(text, after);
        if (utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(last),
                                    static_cast<utf8proc_int32_t>(next)))
            break;
        last = next;
        i = after;
    }
    return i;
}

// splitWords for an ASCII name: every byte is a character of its own (a CR LF pair is one,
// but neither half is a letter or a number, so it splits as two would).
static std::vector<std::string> splitASCIIWords(std::string_view name) {
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> words;
    std::size_t start = 0, length = 0; // the current word
    const auto flush = [&] {
        if (length) {
            std::string word(name.substr(start, length));
            for (char &c : word)
                c = asciiLower(c);
            words.push_back(std::move(word));
        }
        length = 0;
    };
    for (std::size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        if (!upper(c) && !lower(c) && !digit(c)) {
            flush();
            continue;
        }
        if (upper(c) && length) {
            const char p = name[k - 1];
            const bool nextLower = k + 1 < name.size() && lower(name[k + 1]);
            if (lower(p) || digit(p) || (upper(p) && nextLower))
                flush();
        }
        if (!length)
            start = k;
        ++length;
    }
    flush();
    return words;
}

std::vector<std::string> splitWords(std::string_view name) {
    if (isASCIIText(name))
        return splitASCIIWords(name);
    const auto chars = characters(name);
    std::vector<std::string> words;
    std::string current;
    char32_t lastFirst = 0; // first scalar of the current word's last character
    auto flush = [&] {
        if (!current.empty())
            words.push_back(text::lowercased(current));
        current.clear();
    };
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const char32_t c = chars[k].first;
        const bool letter = isAlphabetic(c), number = isNumeric(c);
        if (!letter && !number) {
            flush();
            continue;
        }
        if (isUppercaseScalar(c) && !current.empty()) {
            const char32_t p = lastFirst;
            const bool nextLower = k + 1 < chars.size() && isLowercaseScalar(chars[k + 1].first);
            if (isLowercaseScalar(p) || isNumeric(p) || (isUppercaseScalar(p) && nextLower))
                flush();
        }
        current.append(name.substr(chars[k].start, chars[k].end - chars[k].start));
        lastFirst = c;
    }
    flush();
    return words;
}

// The words of splitWords(text) run together: the lower-cased characters that start with a
// letter or a number, in order (the word breaks drop nothing else). Nothing when the result
// would be longer than `limit` bytes.
static std::optional<std::string> wordLetters(std::string_view text, std::size_t limit) {
    std::string out;
    // Byte by byte while the text is ASCII. Up to its first other byte both readings give the
    // same letters, so a result that grows past the limit there does so in either.
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else
            continue;
        if (out.size() > limit)
            return std::nullopt;
    }
    if (ascii)
        return out;
    out.clear();
    for (const auto &ch : characters(text)) {
        if (!isLetterOrNumberCategory(ch.first))
            continue;
        out += text::lowercased(text.substr(ch.start, ch.end - ch.start));
        if (out.size() > limit)
            return std::nullopt;
    }
    return out;
}

bool isNonSecretWord(std::string_view value) {
    // The longest word has 9 letters; lower-casing never shrinks a character below a third.
    if (value.size() > 27)
        return false;
    return nonSecretWords().contains(text::lowercased(value));
}

bool isMasked(std::string_view value) {
    if (value == "[redacted")
        return true;
    std::string_view rest;
    if (value.starts_with(SecretRedactor::marker))
        rest = value.substr(SecretRedactor::marker.size());
    else if (value.starts_with(SecretRedactor::privateKeyMarker))
        rest = value.substr(SecretRedactor::privateKeyMarker.size());
    else
        return false;
    std::size_t i = 0;
    while (i < rest.size()) {
        if (isLetterOrNumberCategory(text::nextScalar(rest, i)))
            return false;
    }
    return true;
}

bool isPlaceholder(std::string_view v) {
    if (v.empty())
        return true;
    if (isMasked(v))
        return true;
    if (v.contains("$(") || v.contains("`"))
        return true;
    if (startsWithCharacters(v, "${") || startsWithCharacters(v, "{{") ||
        startsWithCharacters(v, "\\("))
        return true;
    if (firstCharacterIs(v, '$') && patterns().variableReference.matches(v))
        return true;
    if (firstCharacterIs(v, '<') && lastCharacterIs(v, '>'))
        return true;
    if (firstCharacterIs(v, '%') && lastCharacterIs(v, '%') && characters(v).size() > 1)
        return true;
    // A masked sample: a row of asterisks, x's, dots, bullets or hyphens.
    std::size_t count = 0, i = 0;
    bool allMask = true;
    while (i < v.size()) {
        const char32_t c = text::nextScalar(v, i);
        ++count;
        if (!(c == '*' || c == 'x' || c == 'X' || c == '.' || c == 0x2022 || c == '-')) {
            allMask = false;
            break;
        }
    }
    return allMask && count > 2;
}

bool isSecretUserInfo(std::string_view info) {
    if (isMasked(info))
        return false;
    const auto colon = info.find(':');
    if (colon != info.npos) {
        const auto password = info.substr(colon + 1);
        if (password.empty())
            return false;
        const auto q = password.find_first_of("?#");
        if (q != password.npos && allNumeric(password.substr(0, q)))
            return false;
        return !isPlaceholder(password);
    }
    return text::utf16Length(info) >= 16 && info.find_first_of("?#$") == info.npos;
}

bool isSecretLiteral(const Assignment &a) {
    const std::string_view v = a.value;
    // Both of the first two rules answer false, so the cheap one goes first.
    if (!a.quoted && firstCharacterIs(v, '$'))
        return false;
    if (isPlaceholder(v))
        return false;
    std::string_view trimmed = v;
    while (!trimmed.empty() && (trimmed.front() == '?' || trimmed.front() == '!'))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == '?' || trimmed.back() == '!'))
        trimmed.remove_suffix(1);
    if (isNonSecretWord(trimmed))
        return false;
    const auto keyWordList = splitWords(a.key);
    if (!keyWordList.empty()) {
        const auto keyJoined = joined(keyWordList);
        const auto valueWords = wordLetters(trimmed, keyJoined.size());
        if (valueWords && (*valueWords == keyJoined || *valueWords == keyWordList.back()))
            return false;
    }
    // A cookie's name=value pairs: a setting such as theme=dark is no secret.
    if (v.contains('=') && a.key.size() >= 6 && lowerASCII(a.key).contains("cookie"))
        return isSecretCookie(v);
    if (a.quoted)
        return true;
    if (a.comparison)
        return false;
    if (firstCharacterIs(v, '[') || firstCharacterIs(v, '{') || firstCharacterIs(v, '(') ||
        firstCharacterIs(v, '<'))
        return false;
    const auto &pats = patterns();
    if (pats.codeCall.matches(v))
        return false;
    const bool envKey = isEnvironmentStyleName(a.key);
    if (a.tight && envKey)
        return true;
    const auto digits = numericCount(v);
    const bool isPath = pats.identifierPath.matches(v);
    if (digits == 0 && isPath) {
        bool looksLikeCode = v.contains("_") || v.contains(".");
        if (!looksLikeCode) {
            const auto chars = characters(v);
            for (std::size_t k = 1; k < chars.size() && !looksLikeCode; ++k)
                looksLikeCode = isUppercaseScalar(chars[k].first);
        }
        if (looksLikeCode) {
            const auto valueWords = *wordLetters(trimmed, trimmed.size() * 4);
            for (auto word : kCodeReferenceWords)
                if (valueWords.contains(word))
                    return false;
        }
    }
    if (a.tight)
        return true;
    if (envKey)
        return true;
    if (digits <= 1 && v.contains(".") && isPath)
        return false;
    if (pats.typeName.matches(v))
        return false;
    if (a.startsLine && a.endsLine)
        return true;
    const auto units = text::utf16Length(v);
    if (units >= 4 && digits > 0)
        return true;
    if (units < 6)
        return false;
    return v.find_first_of("!@#%^*+=~/") != v.npos;
}

bool namesSecretCollection(std::string_view name) {
    if (const auto folded = foldedName(name))
        return namesSecretCollection(*folded);
    if (name.size() < 4 || name.size() > 128 || (name.back() != 's' && name.back() != 'S'))
        return false;
    std::string lower(name);
    for (char &c : lower)
        c = asciiLower(c);
    // A count of tokens ("max_tokens") is no set of them; "pass" is no plural.
    if (lower.ends_with("tokens") || lower.ends_with("ss"))
        return false;
    return SecretRedactor::isSecretKeyName(name.substr(0, name.size() - 1));
}

bool namesSecretMember(std::string_view name) {
    if (name.size() <= 4) {
        const auto lower = text::lowercased(name);
        if (lower == "pwd" || lower == "pass")
            return true;
    }
    return SecretRedactor::isSecretKeyName(name);
}

} // namespace tarnwick::redaction

namespace tarnwick {

bool SecretRedactor::isSecretKeyName(std::string_view name) {
    using namespace redaction;
    if (name.size() > 128 && text::utf16Length(name) > 128)
        return false;
    if (!hasSecretNameHint(name)) {
        // Fullwidth letters, look-alikes of other scripts and invisible characters read as
        // the letters they stand for; a name of ASCII alone folds to nothing else.
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            if (const auto folded = foldedName(name))
                return isSecretKeyName(*folded);
        return false;
    }
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        if (const auto folded = foldedName(name))
            return isSecretKeyName(*folded);
    auto words = splitWords(name);
    while (!words.empty() && allNumeric(words.back()))
        words.pop_back();
    if (words.empty())
        return false;
    const auto all = joined(words);
    const auto &first = words.front();
    const auto &last = words.back();
    if (all == "oldpwd" || all.ends_with("tokens"))
        return false;
    if (all.ends_with("token") && benignTokenPrefixes().contains(first))
        return false;
    if (all == "auth")
        return true;
    for (auto suffix : kSecretSuffixes)
        if (all.ends_with(suffix))
            return true;
    if (words.size() >= 2 && (last == "pass" || last == "pw") && first != "by")
        return true;
    if (isEnvironmentStyleName(name) && words.size() >= 2 && (last == "key" || last == "auth"))
        return true;
    return false;
}

} // namespace tarnwick
