/*
 * Pins the texts and numbers by which the action and policy enums are read and written, so that a
 * changed spelling or a reordered enumerator fails here. Expected texts are matched with allCases
 * by position, which ties declaration order, ordinals and raw texts together. Raw-value lookups
 * give nullopt on a miss, while the FromWire readers accept a few extra spellings and report
 * PolicyError::malformedDocument for the rest.
 */
#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace tarnwick;

namespace {

// The index doubles as the expected ordinal, so texts must follow declaration order: "network" at
// index 2 of the LedgerActionKind list has to belong to the case with ordinal 2.
template <typename E> void expectRoundTrip(std::vector<std::string_view> texts) {
    auto cases = allCases<E>();
    // A length mismatch has to end the helper here, since an enum with more cases than texts would
    // make texts[i] read past the end.
    ASSERT_EQ(cases.size(), texts.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ordinal(cases[i]), static_cast<int>(i));
        EXPECT_EQ(rawValue(cases[i]), texts[i]);
        EXPECT_EQ(fromRawValue<E>(texts[i]), cases[i]);
    }
}

} // namespace

TEST(ActionVocabulary, WireTextsInDeclarationOrder) {
    expectRoundTrip<LedgerActionKind>({"command", "fileEdit", "network", "other"});
    expectRoundTrip<ToolCategory>({"read", "edit", "shell", "network", "mcp"});
    expectRoundTrip<PolicyEffect>({"allow", "ask", "require_second", "block"});
    expectRoundTrip<PolicyScope>({"org", "team", "user"});
    expectRoundTrip<VerdictSource>({"rule", "protectedPaths", "defaults"});
}

TEST(ActionVocabulary, RawValuesMatchExactly) {
    for (auto text : {"FileEdit", "file_edit", "fileedit", " fileEdit", ""}) {
        EXPECT_EQ(fromRawValue<LedgerActionKind>(text), std::nullopt) << text;
    }
    // policyEffectFromWire takes this spelling, but the raw-value lookup must not.
    EXPECT_EQ(fromRawValue<PolicyEffect>("require_approval"), std::nullopt);
    EXPECT_EQ(fromRawValue<VerdictSource>("protected_paths"), std::nullopt);
}

TEST(ActionVocabulary, RiskClassesReadFromWire) {
    struct Case {
        std::string_view text;
        std::optional<PolicyRisk> risk;
    };
    // The words low, medium and high land on v, e and f; r and d appear here only under their own
    // letters.
    const Case cases[] = {
        {"r", PolicyRisk::r},      {"v", PolicyRisk::v},       {"e", PolicyRisk::e},
        {"f", PolicyRisk::f},      {"d", PolicyRisk::d},       {"low", PolicyRisk::v},
        {"medium", PolicyRisk::e}, {"high", PolicyRisk::f},    {"Low", std::nullopt},
        {"R", std::nullopt},       {" r", std::nullopt},       {"", std::nullopt},
        {"LOW", std::nullopt},     {"critical", std::nullopt},
    };
    for (const auto &c : cases) {
        auto read = policyRiskFromWire(c.text);
        if (c.risk) {
            ASSERT_TRUE(read.has_value()) << c.text;
            EXPECT_EQ(*read, *c.risk) << c.text;
        } else {
            // error() is valid only when no value is held, so a wrongly accepted text must stop
            // the test first.
            ASSERT_FALSE(read.has_value()) << c.text;
            EXPECT_EQ(read.error(), PolicyError::malformedDocument);
        }
    }
    std::vector<std::string_view> letters;
    // Writing uses letters only, so a risk read from "medium" goes out as "e".
    for (auto risk : allCases<PolicyRisk>()) {
        letters.push_back(rawWire(risk));
    }
    EXPECT_EQ(letters, (std::vector<std::string_view>{"r", "v", "e", "f", "d"}));
}

TEST(ActionVocabulary, RiskRawValuesAndOrder) {
    EXPECT_EQ(policyRiskFromRawValue(4), PolicyRisk::d);
    EXPECT_EQ(policyRiskFromRawValue(0), PolicyRisk::r);
    // 5 and -1 lie just outside the two ends of the valid range 0 to 4.
    EXPECT_EQ(policyRiskFromRawValue(5), std::nullopt);
    EXPECT_EQ(policyRiskFromRawValue(-1), std::nullopt);
    EXPECT_EQ(rawValue(PolicyRisk::f), 3);

    // Starts out of order so that the sort has to rely on the enum's comparison, from r up to d.
    std::vector<PolicyRisk> risks{PolicyRisk::d, PolicyRisk::e, PolicyRisk::r, PolicyRisk::f,
                                  PolicyRisk::v};
    std::sort(risks.begin(), risks.end());
    EXPECT_EQ(risks, (std::vector<PolicyRisk>{PolicyRisk::r, PolicyRisk::v, PolicyRisk::e,
                                              PolicyRisk::f, PolicyRisk::d}));
    EXPECT_GE(PolicyRisk::e, PolicyRisk::v);
}

TEST(ActionVocabulary, EffectsReadFromWire) {
    EXPECT_EQ(policyEffectFromWire("require_approval"), PolicyEffect::requireSecond);
    // Reading and writing back normalises the text: "require_approval" comes out as
    // "require_second".
    EXPECT_EQ(rawValue(*policyEffectFromWire("require_approval")), "require_second");
    EXPECT_EQ(policyEffectFromWire("block"), PolicyEffect::block);
    EXPECT_EQ(policyEffectFromWire("deny"), std::unexpected(PolicyError::malformedDocument));
    EXPECT_EQ(policyEffectFromWire("Allow"), std::unexpected(PolicyError::malformedDocument));
    EXPECT_EQ(strictness(PolicyEffect::allow), 0);
    EXPECT_EQ(strictness(PolicyEffect::block), 3);
}
