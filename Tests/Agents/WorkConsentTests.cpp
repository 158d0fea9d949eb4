/*
 * These tests check how a person's choice of agents is kept in user defaults and when it permits
 * automatic connection. The stored state is a list of allowed agents, a list of disconnected ones,
 * a flag for listing sessions and a consent version. Recording an answer writes all four, while
 * allowing or disallowing one agent only moves it between the lists. Automatic connection needs a
 * version of at least 1, a place in the allowed list and no place in the disconnected one.
 */
#include "Overbrow/Agents/WorkConsent.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace overbrow;
using H = TarnwickHarnessID;

namespace {

// The order of the members matters: the folder must exist before the defaults file inside it, and
// the defaults before the store that is built on them. Destruction runs the other way round.
struct ConsentFixture : ::testing::Test {
    testsupport::TempDir dir;
    UserDefaults defaults{QString::fromStdString((dir / "defaults.json").string())};
    WorkConsentStore store{defaults};

    QStringList list(const QString &key) {
        // The marker separates a key that was never written from one that holds an empty list.
        return defaults.stringArrayValue(key).value_or(QStringList{"<none>"});
    }
};

} // namespace

TEST_F(ConsentFixture, RecordWritesAllFourKeysVersionLast) {
    QStringList order;
    // The change signal reveals the order of writing. The version must come last because automatic
    // connection depends on it: an answer written only in part does not yet count as consent.
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString &key) { order << key; });
    // The first set is what was offered and the second what was allowed. Claude Code was offered
    // but not allowed, so it becomes disconnected.
    store.record({H::codex, H::claudeCode}, {H::codex}, true);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey), QStringList{"codex"});
    EXPECT_EQ(list(WorkConsentStore::disconnectedAgentsKey), QStringList{"claude-code"});
    EXPECT_EQ(defaults.boolValue(WorkConsentStore::listSessionsKey), true);
    EXPECT_EQ(defaults.integerValue(WorkConsentStore::consentVersionKey), 1);
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.last(), WorkConsentStore::consentVersionKey);
    EXPECT_TRUE(store.mayAutoConnect(H::codex));
    EXPECT_FALSE(store.mayAutoConnect(H::claudeCode));
}

TEST_F(ConsentFixture, NotNowAndEmptyOffersKeepEarlierDisconnections) {
    store.save({H::grok, H::codex}, WorkConsentStore::disconnectedAgentsKey);
    // Grok was not offered, so its earlier disconnection stands. Codex is allowed and leaves the
    // list, and Pi was offered but refused and joins it, which gives grok and pi.
    store.record({H::pi, H::codex}, {H::codex}, false);
    EXPECT_EQ(list(WorkConsentStore::disconnectedAgentsKey), (QStringList{"grok", "pi"}));

    // An answer with nothing offered still replaces the allowed list, here with an empty one, but
    // it has no agent to add to or take from the disconnected list.
    store.record({}, {}, false);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey), QStringList{});
    EXPECT_EQ(list(WorkConsentStore::disconnectedAgentsKey), (QStringList{"grok", "pi"}));
}

TEST_F(ConsentFixture, AllowAndDisallowLeaveTheVersionAlone) {
    store.allow(H::pi);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey), QStringList{"pi"});
    EXPECT_EQ(list(WorkConsentStore::disconnectedAgentsKey), QStringList{});
    EXPECT_FALSE(defaults.contains(WorkConsentStore::consentVersionKey));
    // Being in the allowed list is not enough: without a recorded consent version nothing may
    // connect by itself.
    EXPECT_FALSE(store.mayAutoConnect(H::pi));
    store.disallow(H::pi);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey), QStringList{});
    EXPECT_EQ(list(WorkConsentStore::disconnectedAgentsKey), QStringList{"pi"});
}

TEST_F(ConsentFixture, ReadingIsStrictAndSortedOnWrite) {
    // Duplicates collapse, and entries that are not exact raw values, here "Codex" and "x", are
    // ignored on reading.
    defaults.setStringArray(WorkConsentStore::allowedAgentsKey, {"codex", "codex", "Codex", "x"});
    EXPECT_EQ(store.agents(WorkConsentStore::allowedAgentsKey), (TarnwickHarnessSet{H::codex}));
    // Allowing an agent writes back the set as it was read, so the ignored entries disappear from
    // storage at this point.
    store.allow(H::opencode);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey), (QStringList{"codex", "opencode"}));
    // Lists are written in alphabetical order of the raw values, which is not the order of
    // allCases, where codex comes first.
    store.save({H::pi, H::opencode, H::grok, H::codex, H::claudeCode},
               WorkConsentStore::allowedAgentsKey);
    EXPECT_EQ(list(WorkConsentStore::allowedAgentsKey),
              (QStringList{"claude-code", "codex", "grok", "opencode", "pi"}));
    // A plain string under the key is not a list, so it reads as no agents, even though its text
    // is a valid raw value.
    defaults.setString(WorkConsentStore::disconnectedAgentsKey, "codex");
    EXPECT_TRUE(store.agents(WorkConsentStore::disconnectedAgentsKey).empty());
}

TEST_F(ConsentFixture, AnyVersionOfOneOrMoreCountsAndBothListsMeanDisconnected) {
    defaults.setInteger(WorkConsentStore::consentVersionKey, 2);
    defaults.setStringArray(WorkConsentStore::allowedAgentsKey, {"codex", "grok"});
    // Grok is now in both lists, and the disconnected list wins.
    defaults.setStringArray(WorkConsentStore::disconnectedAgentsKey, {"grok"});
    EXPECT_TRUE(store.mayAutoConnect(H::codex));
    EXPECT_FALSE(store.mayAutoConnect(H::grok));
    // Version 0 withdraws consent as a whole: Codex loses its permission although it is still in
    // the allowed list.
    defaults.setInteger(WorkConsentStore::consentVersionKey, 0);
    EXPECT_FALSE(store.mayAutoConnect(H::codex));
    EXPECT_FALSE(store.listsSessions());
}
