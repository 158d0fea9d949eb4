// The one-line texts shown from hook data: what the flattening joins must be redacted too.

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FlattenedRedaction, SecretsAreMaskedOnTheJoinedLineAndOnTheirOwnLines) {
    const struct {
        const char *input;
        const char *expected;
    } cases[] = {
        // The value stands on the line after its key; flattened, the two meet.
        {"db:\n  password:\n    hunter2-Zq8\n  user: bob", "db: password: [redacted] user: bob"},
        // A configuration line of its own is judged as that line, before the lines are joined.
        {"db:\n  password: hunter\n  user: bob", "db: password: [redacted] user: bob"},
        {"nothing\n\tsecret here", "nothing secret here"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tarnwick::redactSecrets(c.input), c.expected) << c.input;
        EXPECT_EQ(tarnwick::sanitizeAnswer(c.input), c.expected) << c.input;
        EXPECT_EQ(tarnwick::maskSecretsForReview(c.input), c.expected) << c.input;
    }
}

TEST(FlattenedRedaction, ReviewMaskingKeepsASecretWithABlankOnBothSidesOfTheJoin) {
    const std::string command = "deploy --password 'two words'\n  password:\n    hunter2-Zq8";
    EXPECT_EQ(tarnwick::maskSecretsForReview(command),
              "deploy --password 'two words' password: [redacted]");
    EXPECT_EQ(tarnwick::redactSecrets(command),
              "deploy --password '[redacted]' password: [redacted]");
}

} // namespace
