// The security-decisions section over the stand-in viewer and bridge: its read states, the
// decision detail with its review packet, the lessons block, writes in each state and the
// recent writes, and the routes it is handed.

#include "DesktopTestSupport.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Desktop/SecurityDecisionsSection.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using namespace desktoptest;
using ledgertest::HeldAnswers;

// Builds one decision record as raw JSON. `extra` goes in just before the closing brace, so it
// must bring its own leading comma, as in `,"patchDigest":"abc"`. Nothing is escaped, so the
// arguments have to be valid inside JSON strings already. The fixed updatedAt matters: a write is
// judged against the stamp the bridge holds for the same id.
QByteArray decision(const char *id, const char *summary, const char *extra = "") {
    return QByteArray(R"({"id":")") + id + R"(","summary":")" + summary +
           R"(","status":"proposed","createdAt":"2026-03-05T10:00:00Z",)"
           R"("updatedAt":"2026-03-05T14:07:00Z")" +
           extra + "}";
}

// The summary is made from the id, so les_1 reads "Lesson les_1". The lessons share one condition,
// which lets a single check hold for each of them whatever its status.
QByteArray lesson(const char *id, const char *status) {
    return QByteArray(R"({"id":")") + id + R"(","summary":"Lesson )" + id +
           R"(","conditions":["time-dependent tests"],"status":")" + status +
           R"(","createdAt":"2026-03-05T10:00:00Z","updatedAt":"2026-03-05T14:07:00Z"})";
}

// Three decisions (the first with a full review packet and a flag, the second without a
// packet) and lessons at each kind of step.
QByteArray needs() {
    // dec_1 carries two digests, "sha256:old" on the record and 3fa9... in its packet, so a test
    // can tell which one is shown. Its packet also has an empty claim and an empty list of limits.
    // les_5 has a status for which the section offers no next step.
    return R"({"proposedDecisions":[)" +
           decision("dec_1", "Pin the clock in the checkout test",
                    R"(,"investigationId":"inv-7","rationale":"The failure follows midnight",)"
                    R"("decidedReason":"Deferred last week","patchDigest":"sha256:old")") +
           "," + decision("dec_2", "Retry the flaky suite", R"(,"patchDigest":"sha256:feed")") +
           "," + decision("dec_3", "Drop the nightly job") + R"(],"lessonsInFlight":[)" +
           lesson("les_1", "approved") + "," + lesson("les_2", "observed") + "," +
           lesson("les_3", "reusable") + "," + lesson("les_4", "retired") + "," +
           lesson("les_5", "parked") +
           R"(],"reviewFlagsByDecision":{"dec_1":[{"lessonId":"les_0","lessonSummary":)"
           R"("Clocks drift in CI","lessonStatus":"verified","evidence":[{"artifactId":"art_1",)"
           R"("artifactUri":"file:///ci/run-12.log","note":"drift of 3 s"},{"artifactId":)"
           R"("art_2"}]}]},"reviewByDecision":{"dec_1":{"findingId":"fnd_1","findingTitle":)"
           R"("Checkout test reads the wall clock","patchDigest":)"
           R"("3fa9c0d41e2b77aa0011223344556677889900aa","targetAssetKey":"repo:checkout",)"
           R"("changedFiles":["tests/test_checkout.py","src/clock.py"],"verification":)"
           R"({"verdict":"passed","claim":"","headSha":"abc1234"},"limits":[]}}})";
}

// Keys the answer by the method the section calls. The argument must be a complete JSON value: a
// plain object, or a "$sequence" wrapper when successive reads should differ.
QByteArray results(const QByteArray &needsAttention) {
    return R"({"needs_attention":)" + needsAttention + "}";
}

// The stamps decide how a write ends. dec_1 and les_2 match the viewer's 14:07 on 5 March, while
// dec_2 is held here with a later stamp, 6 March 00:00, so a write based on the viewer's copy is
// stale. dec_3 has no record, and no test sends a write for it.
QByteArray bridgeState() {
    return R"({"records":{"dec_1":{"status":"proposed","updatedAt":"2026-03-05T14:07:00Z"},)"
           R"("dec_2":{"status":"proposed","updatedAt":"2026-03-06T00:00:00Z"},)"
           R"("les_2":{"status":"observed","updatedAt":"2026-03-05T14:07:00Z"}}})";
}

struct Rig {
    Rig(const QByteArray &viewerResults, QStringList bridgeArguments = {},
        std::optional<MainRoute> route = std::nullopt, LedgerViewerTransport transport = {})
        : viewer(QStringLiteral("viewer"), {}, viewerResults),
          bridge(bridgeState(), std::move(bridgeArguments)) {
        // The second argument counts routes that were taken up, the third builds the controller on
        // demand, and the fourth records each aim. An empty transport is simply passed through; a
        // test that wants to hold back answers gives its own.
        section = std::make_unique<SecurityDecisionsSection>(
            std::move(route), [this] { ++handled; },
            [this, transport] { return needsYou(viewer, *bridge, transport); },
            [this](const NotchReturnAim &aim) { aims << aim; }, &host);
        // The section stands on the Inbox page's background there.
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, TarnwickSurfaces::page());
        host.setPalette(palette);
        host.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(section.get());
        // The stretch takes up the spare height, so the section stays at the top of the window
        // instead of being spread over it.
        layout->addStretch(1);
        host.resize(720, 900);
    }
    // Assert this before show(), because the first display already starts a read from the viewer.
    bool started() const { return viewer.started() && bridge->started(); }
    void show() {
        host.show();
        // The window has the keyboard, so that the focus can be followed across rebuilds.
        host.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // Dereferences without a check, so it may be used only once the section has its controller.
    // settled() makes that check itself.
    NeedsYouController &controller() const { return *section->controller(); }
    // Meant to be polled. It holds when no read is running and no write is queued or sending, so
    // accepted and failed writes both count as settled. A section without a controller counts as
    // not settled, which lets a test start waiting right after show().
    bool settled() const {
        if (!section->controller() || controller().model().isLoading())
            return false;
        for (const auto &entry : controller().writes().entries())
            if (entry.status.kind == OperatorWriteStatus::Case::queued ||
                entry.status.kind == OperatorWriteStatus::Case::sending)
                return false;
        return true;
    }
    // Looks the field up on each call rather than keeping a pointer, since the section rebuilds
    // its widgets. It gives null when no flow is open, and callers rely on there being just one
    // line edit.
    QLineEdit *reason() const { return section->findChild<QLineEdit *>(); }
    // Opens a row's flow with its control and confirms `why` with Return in the reason field.
    void write(const QString &review, const QString &control, const QString &why) {
        // toggleDetail closes a row that is already open, so it is called only when another row,
        // or none, is expanded.
        if (controller().expanded() != review)
            controller().toggleDetail(review);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // next checks.
        ASSERT_TRUE(press(section.get(), control)) << control.toStdString();
        ASSERT_NE(reason(), nullptr);
        // An empty `why` types nothing, so the Return that follows confirms an empty reason. The
        // tests use this to provoke the refusal.
        QTest::keyClicks(reason(), why);
        QTest::keyClick(reason(), Qt::Key_Return);
    }

    // Declared first and so destroyed last. The section, whose layout parent this is, is deleted
    // by its unique_ptr while the window still exists, and takes itself out of the window's
    // children, so it is not deleted twice.
    QWidget host;
    StandIn viewer;
    BridgeStandIn bridge;
    std::unique_ptr<SecurityDecisionsSection> section;
    int handled = 0;
    // The aims in the order they were reported, which lets tests check both how many came and
    // which was last.
    QList<NotchReturnAim> aims;
};

// The label takes the unbroken run of hex digits at the start of the digest, at most 12 of them,
// with their case kept. "sha256:3fa9c0d4" starts with an "s" and gives none, "3FA9-c0d4" stops at
// the dash and gives 3FA9, and the 40-digit digest is cut to 3fa9c0d41e2b.
TEST(SecurityDecisionsSection, ApproveControlLabelTakesTheDigestsLeadingHexDigits) {
    const struct {
        std::optional<QString> digest;
        QString title;
    } cases[] = {
        {std::nullopt, "Approve decision"},
        {QStringLiteral(""), "Approve decision"},
        {QStringLiteral("sha256:3fa9c0d4"), "Approve decision"},
        {QStringLiteral("3fa9c0d41e2b77aa0011223344556677889900aa"),
         "Approve decision 3fa9c0d41e2b"},
        {QStringLiteral("3FA9-c0d4"), "Approve decision 3FA9"},
        {QStringLiteral("abc"), "Approve decision abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SecurityDecisionsSection::approveControlLabel(c.digest), c.title)
            << c.digest.value_or(QStringLiteral("(none)")).toStdString();
}

// The held transport keeps each answer back until release() is called with its index. That makes
// the states between request and answer visible: release(0) ends the first read and release(1) the
// one started by Refresh.
TEST(SecurityDecisionsSection, ShowsTheDecisionsWithTheirReviewPackets) {
    HeldAnswers held;
    Rig rig(results(needs()), {}, std::nullopt, held.transport());
    ASSERT_TRUE(rig.started());
    rig.show();
    QWidget *s = rig.section.get();
    // First display: one read, and its line until the answer.
    EXPECT_TRUE(shows(s, QStringLiteral("Reading what needs you\u2026")));
    // The button is off while a read is running and comes back once the answer has been taken in.
    EXPECT_FALSE(button(s, QStringLiteral("Refresh"))->isEnabled());
    held.release(0);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_TRUE(button(s, QStringLiteral("Refresh"))->isEnabled());
    EXPECT_EQ(rig.aims.size(), 1);

    const QStringList texts = shown(s);
    EXPECT_EQ(texts.first(), QStringLiteral("SECURITY DECISIONS"));
    EXPECT_TRUE(texts.contains(QStringLiteral("proposed \u00B7 updated 05 Mar 14:07Z \u00B7 "
                                              "investigation inv-7")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Review flag \u2014 lesson (verified): Clocks drift in CI")));
    // Evidence with an address shows it together with its note. The second item has only an
    // artifactId, so the next check expects the id in its place.
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Evidence: file:///ci/run-12.log \u2014 drift of 3 s")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Evidence: art_2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Lessons in flight")));
    EXPECT_TRUE(texts.contains(QStringLiteral("observed \u00B7 Waiting to be proposed for the "
                                              "team. \u00B7 updated 05 Mar 14:07Z")));
    // One Review pill for each collapsed row: three decisions and five lessons.
    EXPECT_EQ(texts.count(QStringLiteral("Review")), 8);

    // The detail with a full packet; its flags show twice while it is open.
    rig.controller().toggleDetail(QStringLiteral("decision:dec_1"));
    const QStringList detail = shown(s);
    // The lines of the detail are compared by position, counted from this fixed sentence. Without
    // the assertion below, a missing sentence would give -1 and the comparison would start at the
    // top of the section.
    const qsizetype at = detail.indexOf(
        QStringLiteral("A ledger decision \u2014 not an agent tool permission. Nothing above is "
                       "answered here."));
    ASSERT_GE(at, 0);
    // The patch line shows the packet's digest, not the record's "sha256:old". The empty claim
    // adds no line between the verification and the revision after it, and the three limits appear
    // although the packet's own list is empty.
    EXPECT_EQ(detail.mid(at + 1, 14),
              (QStringList{
                  "Finding: Checkout test reads the wall clock",
                  "Patch: 3fa9c0d41e2b77aa0011223344556677889900aa", "Target: repo:checkout",
                  "Changed file: tests/test_checkout.py", "Changed file: src/clock.py",
                  "Verification: passed", "After: abc1234",
                  "Limit: A passing check is about the recorded revisions, not a deployed system.",
                  "Limit: An inconclusive or failed check does not approve the patch.",
                  "Limit: Accepting records a human decision. It does not record a verified "
                  "deployed outcome.",
                  "The failure follows midnight", "Earlier decision reason: Deferred last week",
                  "Prior lessons and review flags:",
                  "Review flag \u2014 lesson (verified): Clocks drift in CI"}));
    // Once on the decision's row and once inside the open detail.
    EXPECT_EQ(
        detail.count(QStringLiteral("Review flag \u2014 lesson (verified): Clocks drift in CI")),
        2);
    // The control is named after the packet's digest too: its first 12 hex digits.
    EXPECT_TRUE(detail.contains(QStringLiteral("Approve decision 3fa9c0d41e2b")));
    EXPECT_TRUE(detail.contains(QStringLiteral("Retire decision")));
    EXPECT_EQ(rig.aims.last().route, MainRoute::decision("dec_1"));
    saveShot(&rig.host, QStringLiteral("ledger-decisions"));

    // Without a packet: the decision's digest, the missing verification and the fixed limits;
    // only one detail is open at a time.
    rig.controller().toggleDetail(QStringLiteral("decision:dec_2"));
    const QStringList bare = shown(s);
    EXPECT_FALSE(bare.contains(QStringLiteral("Target: repo:checkout")));
    // With no packet the digest comes from the record itself. It is shown whole here, but the
    // approve control below stays without digits because "sha256:feed" does not begin with one.
    EXPECT_TRUE(bare.contains(QStringLiteral("Patch: sha256:feed")));
    EXPECT_TRUE(bare.contains(QStringLiteral("Verification: missing")));
    EXPECT_TRUE(
        bare.contains(QStringLiteral("Claim: No verification report is bound to this patch.")));
    EXPECT_TRUE(
        bare.contains(QStringLiteral("No applicable prior lesson came with this decision.")));
    EXPECT_TRUE(bare.contains(QStringLiteral("Approve decision")));
    // Only an open row has a Close pill, so a count of one shows that opening dec_2 closed dec_1.
    EXPECT_EQ(bare.count(QStringLiteral("Close")), 1);
    EXPECT_EQ(bare.filter(QStringLiteral("Limit: ")).size(), 3);

    // Each lesson offers its next step, or says why there is none.
    const struct {
        const char *key;
        QString shown;
    } steps[] = {
        {"lesson:les_1", QStringLiteral("Promote to reusable")},
        {"lesson:les_2", QStringLiteral("Promote to proposed")},
        {"lesson:les_3",
         QStringLiteral("This lesson is reusable \u2014 the lifecycle is complete.")},
        {"lesson:les_4", QStringLiteral("This lesson is retired.")},
        {"lesson:les_5",
         QStringLiteral("This lesson's status has no next step here \u2014 promote from the CLI.")},
    };
    // Each toggle opens the next lesson and closes the one before, so the text found belongs to
    // the lesson named by the key.
    for (const auto &step : steps) {
        rig.controller().toggleDetail(QString::fromLatin1(step.key));
        EXPECT_TRUE(shows(s, step.shown)) << step.key;
        EXPECT_TRUE(shows(s, QStringLiteral("Condition: time-dependent tests"))) << step.key;
    }
    // Five lessons have been opened since, yet the last aim reported is still that of dec_2.
    EXPECT_EQ(rig.aims.last().route, MainRoute::decision("dec_2"));

    // Refresh keeps the answer on screen until the next one replaces it.
    ASSERT_TRUE(press(s, QStringLiteral("Refresh")));
    // The second answer is held back, so the running read and the old rows can be seen together.
    EXPECT_FALSE(button(s, QStringLiteral("Refresh"))->isEnabled());
    EXPECT_TRUE(shows(s, QStringLiteral("Pin the clock in the checkout test")));
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
}

// Takes three writes to three different ends: dec_1 is accepted, dec_2 is refused as stale, and
// the promotion of les_2 gets no usable answer because of the mode given to the bridge. Each
// result must show on the row it belongs to, so the steps build on one another and their order
// matters.
TEST(SecurityDecisionsSection, ShowsEveryWriteWhereTheUserActed) {
    Rig rig(results(needs()),
            {QStringLiteral("--mode"), QStringLiteral("promote_lesson=503-once")});
    ASSERT_TRUE(rig.started());
    SettledPosts posts;
    rig.show();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    QWidget *s = rig.section.get();

    // Return in an empty reason field is refused like Confirm, and sends nothing.
    rig.write(QStringLiteral("decision:dec_1"), QStringLiteral("Approve decision 3fa9c0d41e2b"),
              QString());
    QLabel *refusal = label(s, QStringLiteral("A reason is required to approve."));
    ASSERT_NE(refusal, nullptr);
    // The refusal has to stand out by its colour as well as its words.
    EXPECT_EQ(refusal->palette().color(QPalette::WindowText), Look::stopFill());
    EXPECT_TRUE(shows(s, QStringLiteral("Confirm \u2014 Approve decision")));
    EXPECT_TRUE(shows(s, QStringLiteral("The reason is recorded with the write; the bridge "
                                        "records the operator.")));
    // The keyboard must still be in the reason field after the refusal, so that the user can type
    // a reason straight away, as the next lines do.
    EXPECT_EQ(rig.reason(), QApplication::focusWidget());
    QTest::keyClicks(rig.reason(), QStringLiteral("ok"));
    QTest::keyClick(rig.reason(), Qt::Key_Return);
    EXPECT_TRUE(
        shows(s, QStringLiteral("Sending \u2014 the write is with the intent bridge\u2026")));
    // Waits for the post to be counted as well as for the section to settle, so the checks below
    // see the finished write and the read that follows it.
    ASSERT_TRUE(waitUntil([&] { return rig.settled() && posts.count() == 1; }));
    EXPECT_TRUE(shows(s, QStringLiteral("Accepted \u2014 the decision is recorded. Now "
                                        "\u201Caccepted\u201D.")));
    // An accepted write leaves nothing to approve or to send again, so both controls must be gone.
    EXPECT_EQ(button(s, QStringLiteral("Approve decision 3fa9c0d41e2b")), nullptr);
    EXPECT_EQ(button(s, QStringLiteral("Retry")), nullptr);

    // A stale stamp: the failure, its request id, Retry and Dismiss; the list is read again.
    rig.write(QStringLiteral("decision:dec_2"), QStringLiteral("Retire decision"),
              QStringLiteral("flaky"));
    // The viewer gave dec_2 the stamp 5 March 14:07 and the bridge holds 6 March 00:00. The bridge
    // answers that write with a refusal, which counts as the second settled post.
    ASSERT_TRUE(waitUntil([&] { return rig.settled() && posts.count() == 2; }));
    EXPECT_TRUE(
        shows(s, QStringLiteral("The record changed since you opened it \u2014 refreshed.")));
    // Taken now because Dismiss removes the entry. The last check of this test needs the id to
    // show that its line has gone.
    const QString failedId =
        rig.controller().writes().entryForTarget("decision:dec_2")->requestId();
    EXPECT_TRUE(shows(s, QStringLiteral("Request id ") + failedId));

    // A promotion that no one can say landed: Retry only.
    rig.write(QStringLiteral("lesson:les_2"), QStringLiteral("Promote to proposed"),
              QStringLiteral("seen twice"));
    // The number of posts cannot be awaited here: the unanswered promotion does not add to it, and
    // the check below expects it to remain at 2.
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    EXPECT_TRUE(shows(s, QStringLiteral("The bridge didn't answer in time.")));
    EXPECT_EQ(posts.count(), 2);

    // Collapsed rows show their newest write under the status line.
    // Confirming with Return left the keyboard on the row's own pill.
    EXPECT_EQ(QApplication::focusWidget(), button(s, QStringLiteral("Close")));
    // write() left this row open, so the toggle closes it. From here the three writes are shown on
    // collapsed rows.
    rig.controller().toggleDetail(QStringLiteral("lesson:les_2"));
    const QStringList texts = shown(s);
    // Retry belongs to the two writes that did not succeed, dec_2 and les_2. Dismiss belongs to
    // dec_1 and dec_2, because the promotion with an unknown result offers Retry only.
    EXPECT_EQ(texts.count(QStringLiteral("Retry")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("Dismiss")), 2); // the sent and the failed write
    // And one flow open, refused for want of a reason, beside them.
    rig.write(QStringLiteral("decision:dec_3"), QStringLiteral("Retire decision"), QString());
    EXPECT_TRUE(shows(s, QStringLiteral("A reason is required to retire.")));
    // Taking the focus out of the reason field keeps a blinking text cursor from making one shot
    // differ from the next.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    saveShot(&rig.host, QStringLiteral("ledger-writes"));

    // Dismiss takes the failed write away and gives the decision its controls back.
    auto *dismiss = s->findChild<QAbstractButton *>(QStringLiteral("dismiss:decision:dec_2"));
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    rig.controller().toggleDetail(QStringLiteral("decision:dec_2"));
    EXPECT_TRUE(shows(s, QStringLiteral("Retire decision")));
    EXPECT_FALSE(shows(s, QStringLiteral("Request id ") + failedId));
}

// Follows a route given at construction, then routes set later. A route is handed over once, on
// first display or when it changes, and opens its row only after the read has brought the record.
TEST(SecurityDecisionsSection, RoutesAreHandedOnceAndTheAimFollows) {
    Rig rig(results(needs()), {}, MainRoute::decision("dec_1"));
    ASSERT_TRUE(rig.started());
    rig.show();
    // The hand-over is reported on display, before the answer has arrived.
    EXPECT_EQ(rig.handled, 1);
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    // The route and the first display share a single read.
    EXPECT_EQ(methods(rig.viewer), QStringList{QStringLiteral("needs_attention")});
    EXPECT_EQ(rig.controller().expanded(), QStringLiteral("decision:dec_1"));
    ASSERT_EQ(rig.aims.size(), 2); // on screen, then the opened decision
    EXPECT_EQ(rig.aims[0].route, std::nullopt);
    EXPECT_EQ(rig.aims[1].route, MainRoute::decision("dec_1"));

    // The user moves on to a lesson's promotion; minimising and restoring the window is no
    // new appearance, so the route is not handed again over what the user has open.
    rig.controller().toggleDetail(QStringLiteral("lesson:les_2"));
    ASSERT_TRUE(press(rig.section.get(), QStringLiteral("Promote to proposed")));
    ASSERT_NE(rig.reason(), nullptr);
    QTest::keyClicks(rig.reason(), QStringLiteral("seen twice"));
    rig.host.setWindowState(Qt::WindowMinimized);
    rig.host.setWindowState(Qt::WindowNoState);
    // Delivers the window state changes, so that the checks below run after the section has had a
    // chance to react to them.
    QApplication::processEvents();
    EXPECT_EQ(rig.handled, 1);
    EXPECT_EQ(methods(rig.viewer).size(), 1);
    EXPECT_EQ(rig.controller().expanded(), QStringLiteral("lesson:les_2"));
    EXPECT_EQ(rig.controller().reasonText(), QStringLiteral("seen twice"));
    rig.controller().cancelFlow();

    // No answer contains les_9. The new route causes a second read, after which the section has to
    // say that the record is no longer waiting.
    rig.section->setRoute(MainRoute::lesson("les_9"));
    EXPECT_EQ(rig.handled, 2);
    // value() gives an empty string when the list is too short, so a missing note fails the
    // comparison below instead of reading past the end.
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    // The note stands right under the header.
    EXPECT_EQ(shown(rig.section.get()).value(2), AppCopy::Routing::noLongerWaiting());
    // Neither the same route again nor an empty one counts as a new route: there is no further
    // hand-over and no third read.
    rig.section->setRoute(MainRoute::lesson("les_9"));
    rig.section->setRoute(std::nullopt);
    EXPECT_EQ(rig.handled, 2);
    EXPECT_EQ(methods(rig.viewer).size(), 2);
}

// The first answer lists dec_1 and the second no longer does, as when a decision has been made.
// The write then has no row to stand on, and must move to the recent writes rather than disappear.
TEST(SecurityDecisionsSection, ADecidedRecordsWriteStaysUnderRecentWrites) {
    const QByteArray flagsOnly =
        R"({"proposedDecisions":[],"lessonsInFlight":[],"reviewFlagsByDecision":{"dec_1":)"
        R"([{"lessonId":"les_0","lessonSummary":"Clocks drift","lessonStatus":"verified"}]}})";
    const QByteArray first = R"({"proposedDecisions":[)" +
                             decision("dec_1", "Pin the clock", R"(,"patchDigest":"abc")") +
                             R"(],"lessonsInFlight":[]})";
    // The sequence gives the first read `first` and the read that follows the accepted write
    // `flagsOnly`.
    Rig rig(results(R"({"$sequence":[)" + first + "," + flagsOnly + "]}"));
    ASSERT_TRUE(rig.started());
    rig.show();
    ASSERT_TRUE(waitUntil([&] { return rig.settled(); }));
    QWidget *s = rig.section.get();
    // Lessons alone are missing: the section says so under the decisions.
    EXPECT_TRUE(shows(s, QStringLiteral("No lessons in flight right now.")));
    rig.write(QStringLiteral("decision:dec_1"), QStringLiteral("Approve decision abc"),
              QStringLiteral("ok"));
    // settled() alone could hold before the read after the write has begun, so the second viewer
    // call is awaited too.
    ASSERT_TRUE(waitUntil([&] { return rig.settled() && methods(rig.viewer).size() == 2; }));

    // Review flags alone do not keep the empty state away.
    const QStringList texts = shown(s);
    const qsizetype empty = texts.indexOf(NeedsYouModel::emptyStateLine);
    ASSERT_GE(empty, 0) << texts.join('\n').toStdString();
    // The write is titled with its control and the id dec_1, not with the summary, and it keeps
    // its result line and its Dismiss.
    EXPECT_EQ(texts.mid(empty + 1, 4),
              (QStringList{"Recent writes", "Approve decision \u2014 dec_1",
                           "Accepted \u2014 the decision is recorded. Now \u201Caccepted\u201D.",
                           "Dismiss"}));
    // This was the only write listed, so dismissing it must take the heading away as well.
    ASSERT_TRUE(press(s, QStringLiteral("Dismiss")));
    EXPECT_FALSE(shows(s, QStringLiteral("Recent writes")));
}

} // namespace
