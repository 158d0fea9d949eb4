#pragma once

// Rows of the redaction tables: a text and the secret in it that must not survive, judged as
// text, as the flattened one-line text and inside a JSON string; texts that must stay as
// written; and texts made of lines that must settle as passes over the whole text settle.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace redactionrows {

struct Row {
    std::string_view text;
    std::string_view secret; // must not survive
};

// The secret is gone from the text, from its flattened form and from a JSON string holding
// it, and a second redaction changes nothing.
inline void expectMasked(const Row &row) {
    using namespace tarnwick;
    const std::string out = SecretRedactor::redact(row.text);
    EXPECT_EQ(out.find(row.secret), std::string::npos) << row.text << "\n -> " << out;
    EXPECT_EQ(SecretRedactor::redact(out), out) << row.text;
    EXPECT_EQ(redactSecrets(row.text).find(row.secret), std::string::npos) << row.text;
    JSONObject object;
    object.set("text", JSONValue(std::string(row.text)));
    const auto json = SecretRedactor::redactJSON(JSONValue(std::move(object))).canonical();
    EXPECT_EQ(json.find(row.secret), std::string::npos) << row.text << "\n -> " << json;
}

inline void expectKept(std::string_view text) {
    EXPECT_EQ(tarnwick::SecretRedactor::redact(text), text);
}

// Texts of random lines settle after the passes that redact gives them: a second redaction
// changes nothing, and it agrees with passes over the whole text run until one changes nothing.
inline void expectSettleAsWholePasses(std::span<const std::string_view> lines, std::uint32_t seed,
                                      int rounds) {
    using namespace tarnwick;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < rounds; ++round) {
        std::string text;
        const auto count = 2 + next() % 20;
        for (std::uint32_t k = 0; k < count; ++k) {
            text += lines[next() % lines.size()];
            text += next() % 5 == 0 ? "\r\n" : "\n";
        }
        std::string whole = text;
        for (int run = 0; run < 5; ++run) {
            std::string again = redaction::pass(whole);
            if (again == whole)
                break;
            whole = std::move(again);
        }
        const auto once = SecretRedactor::redact(text);
        ASSERT_EQ(once, whole) << text;
        ASSERT_EQ(SecretRedactor::redact(once), once) << text;
    }
}

} // namespace redactionrows
