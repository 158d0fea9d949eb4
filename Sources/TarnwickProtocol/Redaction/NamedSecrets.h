#pragma once

// Values that a name marks as secret wherever the structure around them puts the value: under
// a key in YAML, TOML, JSON or markup, beside a "name" that names a secret, after a
// credential option on a command line or in an argument vector, and under key names spelled
// with look-alike or invisible characters. Not an interface for other code: use
// SecretRedaction.h.

#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::redaction {

// Byte tests and small text helpers that these readers share.
inline bool isAlphaASCII(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isAlnumASCII(char c) {
    return isAlphaASCII(c) || (c >= '0' && c <= '9');
}
// The text with its ASCII letters in lower case.
std::string lowerASCII(std::string_view s);
// The number of backslashes right before `at`, counting no further back than `floor`.
std::size_t backslashesBefore(std::string_view text, std::size_t at, std::size_t floor);

// Where a YAML value begins when `v` is the first byte after a key's ":" and its blanks, the
// key standing at column `keyColumn` of its line: past a tag ("!!str", "!vault") and an
// anchor ("&pw"). A word that begins with "!" and has nothing after it on its line is the
// value itself ("password: !5l4u1pv"), unless it is one of YAML's own tags or the node goes
// on in the lines below.
std::size_t yamlValueStart(std::string_view text, std::size_t v, std::size_t keyColumn);

// What the values under a key hold.
enum class SecretScope : std::uint8_t {
    none,       // nothing by their place alone
    value,      // one secret: a scalar is the secret; of a structure, its elements and the
                // members that hold its value
    collection, // a set of secrets ("secrets", "passwords"): every member is one
};

// A plural of a secret name: "secrets", "passwords", "api_keys", "credentials", "cookies".
bool namesSecretCollection(std::string_view name);
// A member name that names a secret in JSON: "pwd", "pass" or a secret name.
bool namesSecretMember(std::string_view name);
// The member names of a name/value pair, lower-cased: "name", "key", ...; "value", ...
bool isNameMember(std::string_view lower);
bool isValueMember(std::string_view lower);
// A member name, lower-cased, that describes a field rather than holds its value: "type",
// "label", "message", "error", ...
bool isFieldDescriptor(std::string_view lower);

// The scope of a key's value: at the top (parent none), as a member, or as an element.
SecretScope scopeOfMember(SecretScope parent, std::string_view key);
SecretScope scopeOfElement(SecretScope parent);

// Prose under a name rather than a value ("- Password: at least 8 characters"): three words
// or more.
bool isProse(std::string_view value);

// Whether a value found by its place under a secret name is a secret: judged as the value of
// an assignment to `key`, on a line of its own when `ownLine`, written right after "=" when
// `tight` (or in a syntax that assigns as plainly).
bool isSecretLeaf(std::string_view key, std::string_view value, bool quoted, bool ownLine,
                  bool tight = false);

// Reads the JSON or flow structure ("[" or "{") that starts at `at`, whose strings are quoted
// with `backslashes` backslashes before each quote (0 as written, 1 inside a JSON string, 3
// inside one inside another); adds the ranges of its scalars that hold secrets under `scope`
// to `out`. Its end, or nothing when the text there is not such a structure, or it runs on
// past a blank line (then what was read before the fault is added, and `stoppedAt`, when
// given, is where the reading stopped).
std::optional<std::size_t> readSecretStructure(std::string_view text, std::size_t at,
                                               int backslashes, SecretScope scope,
                                               std::string_view key, std::vector<Range> &out,
                                               std::size_t *stoppedAt = nullptr);

// YAML blocks and name/value lists, JSON objects with a name/value pair, markup whose
// attributes or neighbouring element name the content, TOML and INI sections of secrets.
// `mentionsValue`, when known: whether the text holds the word "value" in any case.
Edit redactStructuredValues(std::string_view text,
                            std::optional<bool> mentionsValue = std::nullopt);

// Values that a secret name marks in code, SQL and configuration syntaxes without "=" or ":"
// after the name: subscripts, calls, macros, blank separators, SQL statements, HCL heredocs and
// defaults, ODBC braces, Oracle's JDBC URLs and SMTP's AUTH LOGIN.
Edit redactNamedValues(std::string_view text);

// Credentials on command lines: options whose name names a credential, the options and
// operands of programs that take a password, and secrets piped into programs that read one.
Edit redactCommandCredentials(std::string_view text);

// The same for an argument vector: for each word, the ranges within it that hold a secret.
std::vector<std::vector<Range>> argumentCredentials(const std::vector<std::string_view> &words);

// The text with key names folded (compatibility forms, look-alike letters, invisible
// characters, exotic spaces) and where each of its bytes comes from; nothing when no character
// folds.
struct FoldedText {
    std::string text;
    // From `folded` on, the bytes of `text` are the source's from `source` on (`copied`), or
    // stand for the one character of `length` bytes there.
    struct Piece {
        std::size_t folded = 0, source = 0, length = 0;
        bool copied = false;
    };
    std::vector<Piece> pieces;
    // The range of the source that the byte at `at` of `text` comes from.
    Range sourceOf(std::size_t at) const;
};
std::optional<FoldedText> foldForNames(std::string_view text);
// The name folded the same way; nothing when no character of it folds.
std::optional<std::string> foldedName(std::string_view name);

// Whether a character of the text folds where a name-driven step could read it differently.
bool foldMatters(std::string_view text);

// The name-driven steps run over the folded text, their ranges given in the source text.
Edit redactFoldedNames(std::string_view text);

} // namespace tarnwick::redaction
