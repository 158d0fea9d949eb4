#pragma once

// The redactor's inner predicates and steps, shared by its source files and reachable from
// its tests. Not an interface for other code: use SecretRedaction.h.

#include "TarnwickProtocol/Redaction/Pattern.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::redaction {

using Range = std::pair<std::size_t, std::size_t>; // byte offsets [first, second)

inline std::string_view slice(std::string_view text, Range r) {
    return text.substr(r.first, r.second - r.first);
}

// A blank inside a line: a space or a tab.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One assignment to a secret-named key found by the assignment step.
struct Assignment {
    std::string key;
    std::string value;
    bool quoted = false;
    bool tight = false;
    bool comparison = false;
    bool startsLine = false;
    bool endsLine = false;
};

// The compiled patterns, each built once for the process.
struct Patterns {
    Pattern pemHeader, pemFooter, botToken, webhooks, urlUserInfo, authorization, secretHeaders,
        cookieHeader, curlCookie, userFlag, mysqlPassword, sshpassPassword, netrcPassword,
        secretFlag, signedQuery, assignment, bareBearer, bareBasic, variableReference,
        identifierPath, secretNameHint, codeCall, typeName, escapedKey, encodedAuthorization,
        markupElement, markupTag, markupAttribute, nameThenValue, valueThenName;
    Patterns();
};
const Patterns &patterns();

// Predicates over names and values.
std::vector<std::string> splitWords(std::string_view name);
bool isPlaceholder(std::string_view value);
bool isMasked(std::string_view value);
bool isSecretUserInfo(std::string_view userInfo);
bool isSecretLiteral(const Assignment &assignment);
bool isNonSecretWord(std::string_view value);
// A cookie header's value (or one cookie, name=value) that holds a secret: some cookie whose
// value is more than a plain word of a setting (theme=dark, lang=en-US), or whose name says it
// holds a session or a credential; the attributes (Path, Expires, ...) are no cookies.
bool isSecretCookie(std::string_view value);

// One run of every step in order.
std::string pass(std::string_view text);
// What a step replaces: ranges ascending by start, and the text that takes their place.
struct Edit {
    std::vector<Range> ranges;
    std::string_view replacement;
};

// The assignment step: the values it replaces.
Edit redactAssignments(std::string_view text);

// The steps for secrets in other forms (SecretForms.cpp).
Edit redactEscapedKeys(std::string_view text);
Edit redactEncodedAuthorization(std::string_view text);
Edit redactClientPasswords(std::string_view text);
// `elements`: the text holds "</"; `values`: it holds the word "value" in any case.
Edit redactMarkup(std::string_view text, bool elements, bool values);
Edit redactNameValuePairs(std::string_view text);
// Private keys in their armours (SecretKeyBlocks.cpp).
Edit redactPrivateKeys(std::string_view text);
Edit redactPuttyKeys(std::string_view text);
Edit redactJWKMembers(std::string_view text);
// A JSON Web Key's type ("kty") and its private members ("d", "p", ...).
bool isJWKType(std::string_view type);
bool isPrivateJWKMember(std::string_view name);
// Whether decoded bytes are a private key or a key store (DER, OpenSSH's binary form).
bool isPrivateKeyDER(std::string_view bytes);

// Secrets behind escapes and base64 (SecretEncodings.cpp). Both steps find what takes each
// marker: private keys first; `more` says that other secrets wait for the step's next run.
Edit redactDecodedReading(std::string_view text, bool &more);
Edit redactEncodedSecrets(std::string_view text, bool &more);
// A text with its escapes read, and for each byte of it the offset in the source of the byte
// or escape it came from (the source's length after the last).
struct DecodedText {
    std::string text;
    std::vector<std::uint32_t> origin;
};
// Nothing when the text holds no escape that the steps do not read as it stands.
std::optional<DecodedText> decodedEscapes(std::string_view text);
// Held while a decoded text is redacted: texts decoded from decoded texts are read only so deep.
class DecodingDepth {
public:
    DecodingDepth();
    ~DecodingDepth();
    DecodingDepth(const DecodingDepth &) = delete;
    DecodingDepth &operator=(const DecodingDepth &) = delete;
    static bool exhausted();
};

// One run of every step, as the ranges of the text it replaced and which marker took each.
struct PassRange {
    Range range;
    bool privateKey = false;
};
std::vector<PassRange> passRanges(std::string_view text);

// Rebuilds the text with the ranges (ascending by start) replaced; in review mode a range
// whose text holds white space or shell structure stays.
std::string replacing(std::string_view text, const std::vector<Range> &ranges,
                      std::string_view replacement);
// The same, into `out` (whose storage is reused); the ranges it did replace are added to
// `replaced` when given.
void replacingInto(std::string &out, std::string_view text, const std::vector<Range> &ranges,
                   std::string_view replacement, std::vector<Range> *replaced = nullptr);

// Character helpers used by the predicates: the Unicode properties of one scalar.
bool isAlphabetic(char32_t c);
bool isNumeric(char32_t c);
bool isUppercaseScalar(char32_t c);
bool isLowercaseScalar(char32_t c);
bool isLetterOrNumberCategory(char32_t c);

// Whether the text begins with the characters of the ASCII prefix (not CR): its bytes, and a
// character boundary right after them.
bool startsWithCharacters(std::string_view text, std::string_view asciiPrefix);

// Byte length of the prefix of `text` that covers its first `units` UTF-16 code units,
// widened to whole characters: a surrogate pair or grapheme cluster that the cut falls in is
// kept whole.
std::size_t prefixWithinUnits(std::string_view text, std::size_t units);

} // namespace tarnwick::redaction
