/*
 * Checks the Secret Service store, and the per-provider key store layered on it, against a running
 * keyring. Every call that yields a pending result goes through await, so each check sees the
 * finished state of the step before it. The keyring outlives a single fixture, so each test ends
 * by removing what it stored.
 */
#include "AssistantTestSupport.h"

#include "Overbrow/Platform/SecretServiceStore.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;

namespace {

// Runs only on the private session bus and keyring that with-secret-service.sh starts.
class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An unset variable reads as an empty string and skips too. Skipping in SetUp keeps the
        // test body from running, though the store member has already been constructed by then.
        if (qEnvironmentVariable("OVERBROW_SECRET_SERVICE") != u"private")
            GTEST_SKIP() << "no private Secret Service (dbus-run-session and "
                            "gnome-keyring-daemon are needed)";
    }
    std::shared_ptr<SecretServiceStore> secrets = std::make_shared<SecretServiceStore>();
};

TEST_F(KeyringTest, SecretsRoundTripAndGoOverEachOther) {
    const QString service = QStringLiteral("app.vantrel.test");
    const QString account = QStringLiteral("round-trip");
    // Needs a clean start: an item left behind by an aborted run would fail here.
    EXPECT_FALSE(secrets->has(service, account));
    EXPECT_EQ(await(secrets->read(service, account)).secret, std::nullopt);
    EXPECT_TRUE(await(secrets->remove(service, account))) << "nothing stored is removed";

    ASSERT_TRUE(await(secrets->write(service, account, "first")));
    EXPECT_TRUE(secrets->has(service, account));
    // An item is found by service and account together, so changing either one alone must miss.
    EXPECT_FALSE(secrets->has(service, QStringLiteral("other")));
    EXPECT_FALSE(secrets->has(QStringLiteral("app.vantrel.other"), account));
    EXPECT_EQ(await(secrets->read(service, account)).secret, QByteArray("first"));

    // Writing the same pair again replaces the value, with no removal needed in between.
    ASSERT_TRUE(await(secrets->write(service, account, "second")));
    EXPECT_EQ(await(secrets->read(service, account)).secret, QByteArray("second"));

    ASSERT_TRUE(await(secrets->remove(service, account)));
    EXPECT_FALSE(secrets->has(service, account));
    EXPECT_EQ(await(secrets->read(service, account)).secret, std::nullopt);
}

TEST_F(KeyringTest, KeyStoreKeepsOneKeyPerProvider) {
    AssistantKeychainKeyStore keys(secrets);
    using ID = AssistantProviderID;
    ASSERT_TRUE(await(keys.setKey(QStringLiteral("sk-one"), ID::openrouter)));
    // The second key for one provider takes the place of the first, so the read below gives
    // sk-two.
    ASSERT_TRUE(await(keys.setKey(QStringLiteral("sk-two"), ID::openrouter)));
    ASSERT_TRUE(await(keys.setKey(QStringLiteral("sk-grok"), ID::grok)));
    EXPECT_TRUE(keys.hasKey(ID::openrouter));
    EXPECT_FALSE(keys.hasKey(ID::openai));
    EXPECT_EQ(await(keys.key(ID::openrouter)), QStringLiteral("sk-two"));
    ASSERT_TRUE(await(keys.clearKey(ID::openrouter)));
    // Clearing one provider must leave the others alone, which the Grok read confirms.
    EXPECT_FALSE(keys.hasKey(ID::openrouter));
    EXPECT_EQ(await(keys.key(ID::grok)), QStringLiteral("sk-grok"));
    ASSERT_TRUE(await(keys.clearKey(ID::grok)));
}

} // namespace
