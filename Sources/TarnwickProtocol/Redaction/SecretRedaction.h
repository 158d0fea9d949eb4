#pragma once

// Removes secrets from free text and from JSON values before they are shown, kept in
// history or written to the ledger. Never fails: every input gives a text or value of the
// same kind with each recognised secret replaced by `marker` (a private-key block by
// `privateKeyMarker`).

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <string>
#include <string_view>

namespace tarnwick {

struct SecretRedactor {
    SecretRedactor() = delete;

    static constexpr std::string_view marker = "[redacted]";
    static constexpr std::string_view privateKeyMarker = "[redacted private key]";

    // The text with every recognised secret replaced. Runs its passes until the text
    // settles (at most five); a text that does not settle comes back as `marker` alone, so
    // redact(redact(x)) == redact(x).
    static std::string redact(std::string_view text);

    // `redact` in review mode: secrets whose text holds white space or shell structure stay,
    // so that a person approving a command still sees its shape. Private-key blocks are
    // always replaced.
    static std::string maskForReview(std::string_view text);

    // Every string redacted, the values of secret-named members and of secret options in
    // argument vectors masked, JSON text inside strings redacted as JSON; subtrees nested
    // too deeply become "[omitted: nested too deeply]".
    static JSONValue redactJSON(const JSONValue &value);

    // Whether a key, field or option name denotes a secret (apiKey, DB_PASS, client_secret).
    static bool isSecretKeyName(std::string_view name);
};

} // namespace tarnwick
