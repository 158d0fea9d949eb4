// The packet inspector: its value texts, chips and sections for the packets a user may paste.

#include "Stores/HandoffTestSupport.h"
#include "Stores/StoresTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Handoff/PacketInspectorView.h"

#include <gtest/gtest.h>

#include <limits>

using namespace overbrow;
using namespace handofftest;
using tabstest::shows;

namespace {

// Feeds hand-made packets to PacketInspectorView and compares the words and colours it shows. The
// two helpers here build a view's input: a decoded packet with an optional nonce and cap warnings,
// and a clock that stands still, so that expiry does not depend on the real time. The first test
// calls the static formatting functions alone. The others construct views and read their chips or
// their list of shown texts, whose order also tells which value belongs to which heading.
HandoffInspector::Decoded decoded(tarnwick::HandoffPacket packet,
                                  std::optional<std::string> nonce = std::nullopt,
                                  std::vector<std::string> caps = {}) {
    return {std::move(packet), std::move(nonce), std::move(caps)};
}

// The number is captured by value, so the clock stays valid after this call returns. A test that
// needs time to move passes its own lambda instead.
IntakeClock fixed(double seconds) {
    return [seconds] { return at(seconds); };
}

} // namespace

TEST(PacketInspector, ValueTexts) {
    using namespace tarnwick;
    // The remote is added only when the location has one; the last field is left empty here and
    // set in the next check.
    EXPECT_EQ(PacketInspectorView::codeText({"b", "c0ffee", CodeLocationKind::thisMac, {}}),
              "thisMac: b @ c0ffee");
    EXPECT_EQ(
        PacketInspectorView::codeText({"b", "c0ffee", CodeLocationKind::teamRemote, "origin"}),
        "teamRemote: b @ c0ffee \u00B7 remote origin");

    // The fields stand in the order added, files, omitted, removed. So {12, {}, 0, 3} reads +12 −3
    // with 0 files, and an omitted count of 0 leaves its part out, while the 4 of the next check
    // is shown. The minus is the character U+2212, not a hyphen.
    EXPECT_EQ(PacketInspectorView::diffText({12, {}, 0, 3}), "+12 \u22123 \u00B7 0 file(s)");
    EXPECT_EQ(PacketInspectorView::diffText({1, {{1, "a", 0}}, 4, 0}),
              "+1 \u22120 \u00B7 1 file(s) \u00B7 4 omitted");

    // The kind comes first, then those of agent, member and team that are present.
    EXPECT_EQ(PacketInspectorView::destinationText(
                  {std::nullopt, DestinationKind::teammate, "m-7", "t-2"}),
              "teammate \u00B7 member m-7 \u00B7 team t-2");
    // An empty member is still a member: presence decides, not length, so the label appears with
    // nothing after it. That lets a reader of a pasted packet tell "" from a field that was left
    // out.
    EXPECT_EQ(PacketInspectorView::destinationText(
                  {AgentKind::codex, DestinationKind::teammate, "", std::nullopt}),
              "teammate \u00B7 codex \u00B7 member ");
    EXPECT_EQ(PacketInspectorView::destinationText(
                  {AgentKind::gemini, DestinationKind::localAgent, std::nullopt, std::nullopt}),
              "localAgent \u00B7 gemini");

    // Fields are added, path, removed. One unknown count becomes "?" so that it is not read as 0;
    // when both are unknown, words replace the pair.
    const std::pair<HandoffFileStat, const char *> files[] = {
        {{12, "src/a.cpp", 3}, "+12 \u22123  src/a.cpp"},
        {{12, "src/a.cpp", std::nullopt}, "+12 \u2212?  src/a.cpp"},
        {{std::nullopt, "src/a.cpp", 3}, "+? \u22123  src/a.cpp"},
        {{std::nullopt, "src/a.cpp", std::nullopt}, "no line counts  src/a.cpp"},
    };
    for (const auto &[file, text] : files)
        EXPECT_EQ(PacketInspectorView::fileLine(file), QString::fromUtf8(text));

    // The dates are written in local time, so the zone is fixed for the expected text.
    storestest::TimeZone zone("UTC");
    HandoffPacket p = livePacket();
    // The fraction is dropped, not rounded: 1700000000.9 shows as epoch 1700000000. The expiry is
    // 604800 seconds, or seven days, after that, hence 14 and 21 November at the same time of day.
    p.createdAt = 1700000000.9;
    p.expiresAt = 1700604800;
    EXPECT_EQ(PacketInspectorView::datesText(p),
              "2023-11-14 22:13 \u2192 2023-11-21 22:13 (epoch 1700000000 \u2192 1700604800)");
    // Times no date can carry are shown as the numbers they are.
    p.createdAt = std::numeric_limits<double>::infinity();
    p.expiresAt = 1e300;
    EXPECT_EQ(PacketInspectorView::datesText(p), "inf \u2192 1e+300 (epoch inf \u2192 1e+300)");
    EXPECT_EQ(PacketInspectorView::displayDate(std::nan("")), "nan");
    // Cut towards zero: -1.5 gives -1, where rounding down would give -2.
    EXPECT_EQ(PacketInspectorView::epochText(-1.5), "-1");
}

TEST(PacketInspector, ExpiryAndSignatureChips) {
    // This packet expires at kNow exactly, so kNow and kNow - 1 are the two sides of the boundary
    // in the checks below.
    const tarnwick::HandoffPacket good = signedPacket(kNow, 0);
    const std::string ownKey = good.senderKey;
    {
        // The moment of expiry itself already counts as expired; one second earlier does not.
        PacketInspectorView atExpiry(decoded(good), {}, fixed(kNow));
        EXPECT_EQ(atExpiry.expiryChip()->text(), "EXPIRED");
        EXPECT_EQ(atExpiry.expiryChip()->color(), Look::stopFill());
        EXPECT_EQ(atExpiry.expiryChip()->toolTip(), "expiresAt is in the past (computed live)");
        // The mark has to follow the closing bracket of the epoch numbers, so it stands on the
        // dates line as well as on the chip. Joining the texts lets one search cover them all.
        EXPECT_TRUE(tabstest::shownTexts(&atExpiry).join('|').contains(
            QStringLiteral(")  \u26A0\uFE0E EXPIRED")));
        PacketInspectorView before(decoded(good), {}, fixed(kNow - 1));
        EXPECT_EQ(before.expiryChip()->text(), "not expired");
        // The search is case-sensitive, so the chip's own "not expired" does not match, and
        // neither does the heading CREATED/EXPIRES.
        EXPECT_FALSE(tabstest::shownTexts(&before).join('|').contains(QStringLiteral("EXPIRED")));

        // The clock is read again at each redraw, such as a key typed once the moment passed.
        double seconds = kNow - 1;
        // Captures by reference so that the test can move the time under a living view. The
        // variable is declared before the view and so outlives it.
        PacketInspectorView live(decoded(good), {}, [&seconds] { return at(seconds); });
        EXPECT_EQ(live.expiryChip()->text(), "not expired");
        seconds = kNow;
        // The key itself does not matter here. Setting it redraws the view, and that redraw has to
        // bring the expiry chip up to date too.
        live.setExpectedKey(QStringLiteral("k"));
        EXPECT_EQ(live.expiryChip()->text(), "EXPIRED");
        EXPECT_EQ(live.expiryChip()->toolTip(), "expiresAt is in the past (computed live)");
        EXPECT_TRUE(tabstest::shownTexts(&live).join('|').contains(
            QStringLiteral(")  \u26A0\uFE0E EXPIRED")));
        seconds = kNow - 1; // a clock set back: the packet reads as live again
        // Updates the expiry without any change of key, and has to clear the tooltip as well as
        // the text when the packet counts as live again.
        live.refreshExpiry();
        EXPECT_EQ(live.expiryChip()->text(), "not expired");
        EXPECT_TRUE(live.expiryChip()->toolTip().isEmpty());
    }

    PacketInspectorView view(decoded(good), {}, fixed(kNow - 1));
    // An empty or blank key means that no sender is expected, and spaces or a line break around a
    // pasted key are ignored. Only a real difference gives "unknown sender". That pair has to stay
    // last, because the colour check after the loop looks at the state it leaves behind.
    const std::pair<QString, const char *> keys[] = {
        {QString(), "signature valid"},
        {QStringLiteral("   "), "signature valid"},
        {QStringLiteral("  ") + QString::fromStdString(ownKey) + QStringLiteral("\n"),
         "signature valid"},
        {QString::fromStdString(otherSigner().publicKey()), "unknown sender"},
    };
    for (const auto &[key, text] : keys) {
        view.setExpectedKey(key);
        EXPECT_EQ(view.signatureChip()->text(), QString::fromUtf8(text)) << key.toStdString();
    }
    EXPECT_EQ(view.signatureChip()->color(), Look::waitFill());

    auto tampered = good;
    // The repository name is covered by the signature, so changing it after signing breaks the
    // check. The expected key still equals the packet's own, which shows that a matching key does
    // not hide a bad signature.
    tampered.repoName = "elsewhere";
    PacketInspectorView bad(decoded(tampered), QString::fromStdString(ownKey), fixed(kNow - 1));
    EXPECT_EQ(bad.signatureChip()->text(), "bad signature");

    auto unsignedPacket = livePacket();
    // With no signature there is nothing to compare, so an expected key does not turn the chip
    // into "unknown sender".
    PacketInspectorView bare(decoded(unsignedPacket), QStringLiteral("any key"), fixed(kNow));
    EXPECT_EQ(bare.signatureChip()->text(), "unsigned");
    EXPECT_EQ(bare.signatureChip()->color(), Look::textTertiary());
    EXPECT_TRUE(shows(&bare, QStringLiteral("(absent \u2014 unsigned)")));
    // An empty signature gets the same chip as a missing one, but the "(absent" line is reserved
    // for a field that is really not there.
    unsignedPacket.signature = "";
    PacketInspectorView empty(decoded(unsignedPacket), {}, fixed(kNow));
    EXPECT_EQ(empty.signatureChip()->text(), "unsigned");
    EXPECT_FALSE(shows(&empty, QStringLiteral("(absent \u2014 unsigned)")));
}

TEST(PacketInspector, SectionsListsNonceAndCaps) {
    auto packet = livePacket();
    // Emptied so that these sections have to say "none" instead of showing a bare heading.
    packet.remaining.clear();
    packet.dependencies.clear();
    packet.context.clear();
    packet.contract = {"Keep the API", "Tests pass"};
    PacketInspectorView raw(decoded(packet), {}, fixed(kNow));
    const QStringList texts = tabstest::shownTexts(&raw);
    // Gives the text shown right after a heading, or an empty string if the heading is missing or
    // is the last text. A missing section therefore fails the comparison instead of reading past
    // the end.
    const auto after = [&](const QString &heading) {
        const qsizetype at = texts.indexOf(heading);
        return at >= 0 && at + 1 < texts.size() ? texts[at + 1] : QString();
    };
    EXPECT_EQ(after(QStringLiteral("remaining")), "none");
    EXPECT_EQ(after(QStringLiteral("dependencies")), "none");
    EXPECT_EQ(after(QStringLiteral("claims + evidence")), "none");
    // Bullet and item are separate texts, so the one after the heading is the bullet alone and the
    // items are looked up on their own.
    EXPECT_EQ(after(QStringLiteral("contract")), "\u2022");
    EXPECT_TRUE(texts.contains(QStringLiteral("Tests pass")));
    // No files: the heading alone, then the claims.
    EXPECT_EQ(after(QStringLiteral("diff files")), "claims + evidence");
    // Without a nonce the whole row is left out, heading included.
    EXPECT_FALSE(texts.contains(QStringLiteral("ARMOR NONCE")));
    EXPECT_TRUE(texts.contains(QStringLiteral("CREATED/EXPIRES")));
    EXPECT_TRUE(texts.contains(QStringLiteral("claudeCode \u00B7 session session-1 \u00B7 reason "
                                              "usageLimit")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ada \u00B7 key ")));
    // Searches the joined texts, so that the heading would be found even as part of a longer text.
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("CAPS WARNINGS")));

    PacketInspectorView armoured(decoded(livePacket(), "6F9C2E1A", {"task is empty", "x"}), {},
                                 fixed(kNow));
    const QStringList armouredTexts = tabstest::shownTexts(&armoured);
    const qsizetype nonce = armouredTexts.indexOf(QStringLiteral("ARMOR NONCE"));
    // Stops here if the heading is missing, as the index is used for the lookups below.
    ASSERT_GE(nonce, 0);
    EXPECT_EQ(armouredTexts[nonce + 1], "6F9C2E1A");
    // Two places back lies the heading of the row before, past that row's single value. The nonce
    // row thus comes directly after the signature row.
    EXPECT_EQ(armouredTexts[nonce - 2], "SIGNATURE");
    // Each warning is a text of its own with the sign in front.
    EXPECT_TRUE(armouredTexts.contains(QStringLiteral("\u26A0\uFE0E task is empty")));
    EXPECT_TRUE(armouredTexts.contains(QStringLiteral("\u26A0\uFE0E x")));
    EXPECT_TRUE(armouredTexts.contains(QStringLiteral("The parser tests pass")));
    EXPECT_TRUE(
        armouredTexts.contains(QStringLiteral("evidence: test run \u2192 ctest -R Parser")));
}
