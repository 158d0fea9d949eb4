/*
 * Drives the device mirror's planning and syncing against a scripted transport, with the clock
 * held at one instant so that ages in seconds are exact. plan is checked as a step from a State
 * and a session list to the calls that are due. sync is run to its end through runSync, and the
 * calls it made are read back from the transport by methods. The State in one Outcome is often fed
 * into the next run, so later steps of a test rely on what earlier ones left behind. The last two
 * tests check the sidebar text and the reading of the active profile from files in a temporary
 * folder.
 */
#include "WorkspaceTestSupport.h"

#include "Overbrow/Workspace/TarnwickDeviceMirror.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace overbrow::TarnwickDeviceMirror;
using namespace workspacetest;
using Kind = TarnwickObservedSession::Kind;

namespace {

// Ages below are offsets from this instant. It is both the activity time of the observed sessions
// and the now given to plan and sync, so the 30-second checks do not depend on the real clock.
const QDateTime kNow = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);

TarnwickObservedSession observed(QString id, QString harness, Kind kind, QString title = "T") {
    return TarnwickObservedSession{std::move(id), std::move(harness), std::move(title), kNow,
                                   kind,          std::nullopt};
}

// A state that has its workspace and owes no ensure, so that plan starts directly with the
// reports. needsEnsure has to be cleared here, since a default State begins with an ensure.
State ready(QString workspace = "ws_dev") {
    State s;
    s.workspaceId = workspace;
    s.confirmedWorkspaceId = workspace;
    s.needsEnsure = false;
    return s;
}

// exited defaults to false, so a vanished session recorded with this helper still owes its exited
// report.
State::Sent sent(QString harness, QString title, QString wire, QDateTime at, bool exited = false) {
    return State::Sent{std::move(harness), std::move(title), std::move(wire), std::move(at),
                       exited};
}

// Blocks until the coroutine has finished, so the transport's record is complete on return. The
// defaults describe the usual case: a ready viewer and a local profile.
Outcome runSync(const State &state, const QList<TarnwickObservedSession> &sessions,
                const FakeTransport &fake, bool viewerReady = true, bool remote = false) {
    return QCoro::waitFor(sync(state, sessions, kNow, viewerReady, remote, fake.client()));
}

// Turns each recorded request into one readable string: the method alone or, where the params
// carry an externalKey, method, key and state, as in "observe_device_session codex:1 exited". It
// relies on each body being JSON with a method, and on a state standing beside each externalKey.
QStringList methods(const FakeTransport &fake) {
    QStringList out;
    for (const auto &s : *fake.sent) {
        auto v = tarnwick::JSONValue::parse(s.body.toStdString());
        QString m = QString::fromStdString(*(*v)["method"]->stringValue());
        if (const auto *key = (*(*v)["params"])["externalKey"])
            m += " " + QString::fromStdString(*key->stringValue()) + " " +
                 QString::fromStdString(*(*(*v)["params"])["state"]->stringValue());
        out << m;
    }
    return out;
}

// Answers the ensure with `workspace` and every report with its own state, unless `refuse`
// names a message for that key.
FakeTransport service(QString workspace = "ws_dev", QMap<QString, QString> refuse = {},
                      QString answeredState = {}) {
    FakeTransport fake;
    // Captured by value, because the transport calls this after service has returned and its
    // parameters are gone.
    fake.answer = [=](const QString &method, const QByteArray &body) {
        if (method == "ensure_device_workspace")
            return json(200,
                        QStringLiteral(R"({"ok":true,"result":{"workspaceId":"%1","name":"Mac"}})")
                            .arg(workspace)
                            .toUtf8());
        // Whatever is not the ensure is taken for a report and must carry an externalKey, which
        // decides between refusal and answer.
        auto v = tarnwick::JSONValue::parse(body.toStdString());
        const auto &params = *(*v)["params"];
        const QString key = QString::fromStdString(*params["externalKey"]->stringValue());
        if (refuse.contains(key)) {
            // The marker "<down>" gives a 502 whose body is not JSON, so there is no message to
            // show. Any other text becomes the message of a 403.
            if (refuse[key] == "<down>")
                return json(502, "bad gateway");
            return json(403,
                        QStringLiteral(R"({"ok":false,"message":"%1"})").arg(refuse[key]).toUtf8());
        }
        // Normally the requested state is echoed back, as if accepted. answeredState replaces it,
        // to act as a service that holds on to another state.
        const QString state = answeredState.isEmpty()
                                  ? QString::fromStdString(*params["state"]->stringValue())
                                  : answeredState;
        return json(200,
                    QStringLiteral(R"({"ok":true,"result":{"state":"%1"}})").arg(state).toUtf8());
    };
    return fake;
}

} // namespace

// Fixes the order of a plan: the ensure, then changed sessions in the order given, then vanished
// ones by key. The pi session gets no call although it is working.
TEST(DeviceMirror, PlanReportsChangedSessionsThenVanishedOnes) {
    const QList<TarnwickObservedSession> sessions{
        observed("codex:1", "codex", Kind::working),
        observed("claude-code:2", "claude-code", Kind::idle),
        observed("pi:3", "pi", Kind::working)};
    EXPECT_EQ(plan(State{}, sessions, kNow, true, false),
              (QList<Call>{Call::ensure(), Call::observe("codex", "codex:1", "T", "running"),
                           Call::observe("claude-code", "claude-code:2", "T", "idle")}));
    // Without a ready viewer, in remote mode or once writes have stopped, not even the ensure is
    // planned.
    EXPECT_TRUE(plan(State{}, sessions, kNow, false, false).isEmpty());
    EXPECT_TRUE(plan(State{}, sessions, kNow, true, true).isEmpty());
    State stopped = ready();
    stopped.writesStopped = true;
    EXPECT_TRUE(plan(stopped, sessions, kNow, true, false).isEmpty());
    // A workspace id of blanks counts as none, so an ensure is due although needsEnsure is false.
    State blank = ready("  ");
    EXPECT_EQ(plan(blank, {}, kNow, true, false), QList<Call>{Call::ensure()});

    State s = ready();
    // Reported 29 seconds ago with the same title and state, so codex:1 is fresh and left out
    // below. The session "done" has vanished too, but it is already marked exited and brings no
    // further report.
    s.sent["codex:1"] = sent("codex", "T", "running", kNow.addSecs(-29));
    s.sent["zz:gone"] = sent("grok", "Old", "idle", kNow.addSecs(-5));
    s.sent["aa:gone"] = sent("codex", "Older", "running", kNow.addSecs(-5));
    s.sent["done"] = sent("codex", "Done", "exited", kNow.addSecs(-500), true);
    const QList<TarnwickObservedSession> one{observed("codex:1", "codex", Kind::working)};
    EXPECT_EQ(plan(s, one, kNow, true, false),
              (QList<Call>{Call::observe("codex", "aa:gone", "Older", "exited"),
                           Call::observe("grok", "zz:gone", "Old", "exited")}));
    // At 30 seconds, or with another title or state, it is reported again.
    s.sent["codex:1"].at = kNow.addSecs(-30);
    EXPECT_EQ(plan(s, one, kNow, true, false).front(),
              Call::observe("codex", "codex:1", "T", "running"));
    s.sent["codex:1"].at = kNow.addSecs(60); // a report from the future counts as fresh
    // The two calls are the exited reports of the vanished sessions; codex:1 adds none.
    EXPECT_EQ(plan(s, one, kNow, true, false).size(), 2);
    // By its time the last report would still be fresh, but the state changed from running to
    // idle, and that alone makes a report due.
    EXPECT_EQ(plan(s, {observed("codex:1", "codex", Kind::idle)}, kNow, true, false).front(),
              Call::observe("codex", "codex:1", "T", "idle"));
    // The title sent is the publishable one.
    EXPECT_EQ(plan(ready(), {observed("grok:1", "Grok", Kind::idle, "fix /a/b/c.txt")}, kNow, true,
                   false),
              QList<Call>{Call::observe("grok", "grok:1", "fix c.txt", "idle")});
}

// Follows one state through a first sync, a pause with its repeated ensure, a move to another
// workspace and a switch to remote mode.
TEST(DeviceMirror, SyncEnsuresThenReports) {
    const QList<TarnwickObservedSession> sessions{observed("codex:1", "codex", Kind::working)};
    // The answered id has blanks around it; the state must hold it without them.
    FakeTransport fake = service(" ws_dev ");
    const Outcome first = runSync(State{}, sessions, fake);
    EXPECT_EQ(methods(fake),
              (QStringList{"ensure_device_workspace", "observe_device_session codex:1 running"}));
    EXPECT_TRUE(first.didEnsure);
    EXPECT_EQ(first.state.workspaceId, QString("ws_dev"));
    EXPECT_FALSE(first.state.needsEnsure);
    // The stored report carries the now of the sync, from which its 30 seconds of freshness are
    // counted.
    EXPECT_EQ(first.state.sent.value("codex:1"), sent("codex", "T", "running", kNow));
    EXPECT_FALSE(first.mirrorError);
    EXPECT_EQ(first.sessions, sessions);

    // Not ready: nothing is called, and the next ready sync begins with an ensure that
    // answers the same workspace: no news, and the reports stay.
    FakeTransport none = service();
    const Outcome waiting = runSync(first.state, sessions, none, /*viewerReady=*/false);
    EXPECT_TRUE(none.sent->isEmpty());
    EXPECT_TRUE(waiting.state.needsEnsure);
    FakeTransport again = service("ws_dev");
    const Outcome second = runSync(waiting.state, sessions, again);
    // The ensure goes out alone: the record of codex:1 survived the pause and was made at this
    // same kNow, so no report is due.
    EXPECT_EQ(methods(again), QStringList{"ensure_device_workspace"});
    // didEnsure tells that the workspace changed, not that an ensure was sent. One was sent here,
    // but it answered the id already known.
    EXPECT_FALSE(second.didEnsure);
    EXPECT_EQ(second.state.sent.size(), 1);

    // Another workspace: everything is reported again.
    FakeTransport moved = service("ws_new");
    State old = second.state;
    // Forces an ensure. Its answer, ws_new, voids the earlier reports; otherwise codex:1 would
    // still be fresh and would not be sent.
    old.needsEnsure = true;
    const Outcome third = runSync(old, sessions, moved);
    EXPECT_TRUE(third.didEnsure);
    EXPECT_EQ(methods(moved),
              (QStringList{"ensure_device_workspace", "observe_device_session codex:1 running"}));

    // Remote mode forgets everything and calls nothing.
    FakeTransport remote = service();
    const Outcome forgotten = runSync(third.state, sessions, remote, true, /*remote=*/true);
    EXPECT_TRUE(remote.sent->isEmpty());
    // The workspace id is gone as well, so leaving remote mode begins again with an ensure.
    EXPECT_EQ(forgotten.state, State{});
}

// A vanished session is settled by the state in the answer, not by having sent the report.
TEST(DeviceMirror, VanishedSessionsAreReportedUntilTheServiceSaysExited) {
    State s = ready();
    s.sent["codex:1"] = sent("codex", "T", "running", kNow.addSecs(-5));
    // Answers idle to each report, even to one that asks for exited.
    FakeTransport sticky = service("ws_dev", {}, "idle");
    const Outcome notYet = runSync(s, {}, sticky);
    EXPECT_EQ(methods(sticky), QStringList{"observe_device_session codex:1 exited"});
    EXPECT_FALSE(notYet.state.sent["codex:1"].exited);
    // The plan for the very same instant asks again, so the 30-second rule does not hold back exit
    // reports.
    EXPECT_EQ(plan(notYet.state, {}, kNow, true, false).size(), 1);

    FakeTransport honest = service();
    // Starts from s and not from notYet, so both services answer the same first report.
    const Outcome gone = runSync(s, {}, honest);
    EXPECT_TRUE(gone.state.sent["codex:1"].exited);
    EXPECT_TRUE(plan(gone.state, {}, kNow, true, false).isEmpty());
    // It comes back: reported at once.
    EXPECT_EQ(
        plan(gone.state, {observed("codex:1", "codex", Kind::idle)}, kNow, true, false).size(), 1);
}

// The sessions are reported in the order a, b, c, so the number of requests shows which refusals
// end the round and which let it go on.
TEST(DeviceMirror, RefusalsDuringReporting) {
    const QList<TarnwickObservedSession> three{observed("a", "codex", Kind::idle),
                                               observed("b", "codex", Kind::idle),
                                               observed("c", "codex", Kind::idle)};
    {
        FakeTransport fake =
            service("ws_dev",
                    {{"a", "Rate Limit: slow down"}, {"b", "Workspace locked"}, {"c", "Archived"}});
        // None of the three refusals ends the round, and the one shown is b's: neither the rate
        // limit before it nor the archive message after it takes its place. A refused report
        // leaves no entry in sent, so it stays due.
        const Outcome o = runSync(ready(), three, fake);
        EXPECT_EQ(fake.sent->size(), 3);
        EXPECT_EQ(o.mirrorError, QString("This Mac could not be updated. Workspace locked"));
        EXPECT_TRUE(o.state.needsEnsure);
        EXPECT_TRUE(o.state.sent.isEmpty());
    }
    {
        FakeTransport fake =
            service("ws_dev", {{"a", "Workspace locked"}, {"b", "Refused while remote"}});
        // The refusal while remote ends the round at b, so c is not sent. Writes stop, and the
        // error that a's refusal would have given does not survive.
        const Outcome o = runSync(ready(), three, fake);
        EXPECT_EQ(fake.sent->size(), 2);
        EXPECT_TRUE(o.state.writesStopped);
        EXPECT_FALSE(o.mirrorError);
    }
    {
        FakeTransport fake = service("ws_dev", {{"a", "<down>"}});
        // A 502 without a readable message ends the round at the first session. The error is the
        // bare sentence, and no new ensure is asked for.
        const Outcome o = runSync(ready(), three, fake);
        EXPECT_EQ(fake.sent->size(), 1);
        EXPECT_EQ(o.mirrorError, QString("This Mac could not be updated."));
        EXPECT_FALSE(o.state.needsEnsure);
    }
    {
        // A sync with nothing to report clears the error.
        State s = ready();
        s.mirrorError = "old";
        FakeTransport fake = service();
        EXPECT_FALSE(runSync(s, {}, fake).mirrorError);
    }
    {
        // Cancelled before the first report: nothing is sent.
        FakeTransport fake = service();
        std::stop_source stop;
        // Requested before sync starts, so the token is already set when it is first looked at.
        // ready() owes no ensure, so the three reports are what is held back; being cancelled is
        // not recorded as an error.
        stop.request_stop();
        const Outcome o = QCoro::waitFor(
            sync(ready(), three, kNow, true, false, fake.client(), stop.get_token()));
        EXPECT_TRUE(fake.sent->isEmpty());
        EXPECT_FALSE(o.mirrorError);
    }
}

// Each case starts from the same s, which owes an ensure and carries an old error, so the result
// shows whether that error was kept, cleared or replaced.
TEST(DeviceMirror, EnsureFailures) {
    auto refusing = [](int status, QByteArray body) {
        FakeTransport fake;
        fake.answer = [=](const QString &, const QByteArray &) { return json(status, body); };
        return fake;
    };
    State s;
    s.mirrorError = "before";
    const QList<TarnwickObservedSession> one{observed("a", "codex", Kind::idle)};

    // A call made too soon changes nothing: the state comes back equal to s, old error included.
    auto rate = refusing(429, R"({"ok":false,"message":"only one every 5 seconds"})");
    EXPECT_EQ(runSync(s, one, rate).state, s);
    // Handled as during reporting: writes stop, and the old error is cleared instead of being
    // replaced.
    auto remote = refusing(403, R"({"ok":false,"message":"Profile is remote"})");
    const Outcome r = runSync(s, one, remote);
    EXPECT_TRUE(r.state.writesStopped);
    EXPECT_FALSE(r.mirrorError);
    auto refused = refusing(403, R"({"ok":false,"message":"No device workspaces here"})");
    EXPECT_EQ(runSync(s, one, refused).mirrorError,
              QString("This Mac could not be updated. No device workspaces here"));
    // An ok answer with a blank id counts as a failure: no workspace is stored and the ensure
    // stays due.
    auto blank = refusing(200, R"({"ok":true,"result":{"workspaceId":"  ","name":"Mac"}})");
    const Outcome b = runSync(s, one, blank);
    EXPECT_EQ(b.mirrorError, QString("This Mac could not be updated."));
    EXPECT_TRUE(b.state.needsEnsure);
    EXPECT_FALSE(b.state.workspaceId);
    // The one request is the ensure itself; without a workspace, session a is not reported.
    EXPECT_EQ(blank.sent->size(), 1);
}

// A message that is unfit for the sidebar is dropped whole, and the bare sentence then stands
// alone.
TEST(DeviceMirror, SidebarLine) {
    const QString bare = "This Mac could not be updated.";
    EXPECT_EQ(sidebarLine(std::nullopt), bare);
    EXPECT_EQ(sidebarLine(QString(" \n")), bare);
    // The limit lies between this line and the next: 120 characters are appended in full, while
    // 121 drop the message instead of shortening it.
    EXPECT_EQ(sidebarLine(QString(121, u'x')), bare);
    EXPECT_EQ(sidebarLine(QString(120, u'x')), bare + " " + QString(120, u'x'));
    EXPECT_EQ(sidebarLine(QString("two\nlines")), bare);
    // Well within the length limit, yet each is dropped for what it contains. The streamed m tells
    // which one failed.
    for (const char *m : {"a/b", "a\\b", "~x", "bad Provenance"})
        EXPECT_EQ(sidebarLine(QString(m)), bare) << m;
    EXPECT_EQ(sidebarLine(QString("  Locked.  ")), bare + " Locked.");
}

// Goes from the environment to the folder, then to the profile id, then to the files. The files
// stay in place between checks, so each expectation depends on the writes before it.
TEST(DeviceMirror, ActiveProfileReadsTheToolConfiguration) {
    namespace AP = TarnwickActiveProfile;
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    EXPECT_EQ(AP::configDirectory("/h", {{"TARNWICK_CONFIG_DIR", "  " + root + "/cfg/ "}}),
              root + "/cfg");
    // XDG_CONFIG_HOME names the parent folder and gets /tarnwick appended, whereas
    // TARNWICK_CONFIG_DIR names the folder itself.
    EXPECT_EQ(AP::configDirectory("/h", {{"XDG_CONFIG_HOME", "/x"}}), "/x/tarnwick");
    EXPECT_EQ(AP::configDirectory("/h", {}), "/h/.config/tarnwick");
    // HOME from the environment wins over the home folder passed in.
    EXPECT_EQ(AP::configDirectory("/h", {{"HOME", " /e "}}), "/e/.config/tarnwick");
    // A relative XDG_CONFIG_HOME is passed over as if it were not set.
    EXPECT_EQ(AP::configDirectory("/h", {{"XDG_CONFIG_HOME", " cfg "}}), "/h/.config/tarnwick");

    EXPECT_TRUE(AP::isJoinProfileId("join-ein_abc.DEF-1_2"));
    EXPECT_FALSE(AP::isJoinProfileId("join-ein_"));
    // The part after "join-ein_" may have 124 characters but not 125. The id becomes a folder name
    // under profiles, so "../x" has to be refused: it would lead out of that folder.
    EXPECT_FALSE(AP::isJoinProfileId("join-ein_" + QString(125, u'a')));
    EXPECT_TRUE(AP::isJoinProfileId("join-ein_" + QString(124, u'a')));
    EXPECT_FALSE(AP::isJoinProfileId("join-ein_../x"));

    const QMap<QString, QString> env{{"TARNWICK_CONFIG_DIR", root}};
    auto isRemote = [&] { return AP::isRemote("/h", env); };
    EXPECT_FALSE(isRemote());
    dir.write("config.json", R"({"mode":"remote"})");
    EXPECT_TRUE(isRemote());
    // The mode must be exactly the lower-case text "remote"; another case or a boolean counts as
    // not remote.
    dir.write("config.json", R"({"mode":"Remote"})");
    EXPECT_FALSE(isRemote());
    dir.write("config.json", R"({"mode":true})");
    EXPECT_FALSE(isRemote());
    // The text does say remote, but the padding takes the file over 65536 bytes, and a file that
    // large is not used.
    dir.write("config.json",
              std::string(R"({"mode":"remote","pad":")") + std::string(65536, 'x') + "\"}");
    EXPECT_FALSE(isRemote());

    // The two configurations now disagree, so the answer shows which one was read: the joined
    // profile's while it is active, otherwise the one at the top.
    dir.write("config.json", R"({"mode":"local"})");
    dir.write("profiles/join-ein_team1/config.json", R"({"mode":"remote"})");
    dir.write("active-profile.json", R"({"active":"join-ein_team1"})");
    EXPECT_TRUE(isRemote());
    dir.write("active-profile.json", R"({"active":"default"})");
    EXPECT_FALSE(isRemote());
    // Over 4096 bytes, the file naming the active profile is ignored, and the local configuration
    // at the top applies.
    dir.write("active-profile.json", std::string(R"({"active":"join-ein_team1","pad":")") +
                                         std::string(4096, 'x') + "\"}");
    EXPECT_FALSE(isRemote());
    dir.write("active-profile.json", "");
    EXPECT_FALSE(isRemote());

    dir.write("exact", std::string(10, 'a'));
    // The limit is inclusive. Ten bytes pass a limit of 10, and a limit of 9 gives nothing instead
    // of the first nine bytes.
    EXPECT_EQ(AP::readBounded(root + "/exact", 10), QByteArray(10, 'a'));
    EXPECT_FALSE(AP::readBounded(root + "/exact", 9));
    EXPECT_FALSE(AP::readBounded(root + "/missing", 9));
}
