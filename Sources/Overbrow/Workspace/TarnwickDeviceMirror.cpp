/*
 * Reports observed sessions to the device workspace and, separately, reads the tool's
 * configuration to tell whether its active profile is remote. sync asks plan which calls are due,
 * makes sure of the workspace first when needed, plans again and then sends the reports one at a
 * time. What must survive between cycles travels in the State that the caller passes in and gets
 * back in the Outcome, so the caller has to feed the returned state into the next call.
 */
#include "Overbrow/Workspace/TarnwickDeviceMirror.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/XDGFolders.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace overbrow {

namespace TarnwickDeviceMirror {

namespace {

// "This Mac" here is the device workspace's name, as the service and the sidebar show it.
const QString kUnavailable = QStringLiteral("This Mac could not be updated.");

// Gives the matched harness's own raw value, not the observed text. Unknown harnesses and pi give
// nothing, and plan then skips the session.
std::optional<QString> reportedHarness(const QString &harness) {
    const auto h = TarnwickHarnessID::matching(harness);
    if (!h || *h == TarnwickHarnessID::pi)
        return std::nullopt;
    return h->rawValue();
}

bool isRateLimited(const QString &lowered) {
    for (const char *word : {"one every 5 seconds", "rate limit", "rate-limit", "rate_limited"})
        if (lowered.contains(QLatin1String(word)))
            return true;
    return false;
}

// Like isRateLimited, this goes by the wording of the message and needs lower-cased input. A
// rejection in words that neither knows is handled as an ordinary refusal.
bool isRemoteRejection(const QString &lowered) {
    for (const char *word : {"remote profile", "profile is remote", "remote mode", "mode is remote",
                             "while remote", "for remote", "in remote"})
        if (lowered.contains(QLatin1String(word)))
            return true;
    return false;
}

struct WriteFailure {
    enum class Kind { refused, unavailable, rateLimited, remoteProfile };
    Kind kind;
    QString line;

    static WriteFailure classify(const TarnwickClientError &error) {
        if (const TarnwickViewerError *v = viewerError(error);
            v && v->kind() == TarnwickViewerError::Kind::rejected) {
            const QString lowered = v->message().toLower();
            // The rate limit is tested first, so a message that matches both lists counts as
            // temporary and does not stop all writes.
            if (isRateLimited(lowered))
                return {Kind::rateLimited, {}};
            if (isRemoteRejection(lowered))
                return {Kind::remoteProfile, {}};
            return {Kind::refused, sidebarLine(v->message())};
        }
        return {Kind::unavailable, kUnavailable};
    }
};

// Testing single UTF-16 units is enough, since all these line breaks fit in one unit.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

// Adds the service's message to the fixed sentence only if it suits a single short line: after
// trimming, 1 to 120 characters, with no line break, slash, backslash or tilde. "Try later." gives
// "This Mac could not be updated. Try later."; an unsuitable message leaves the fixed sentence
// alone.
QString sidebarLine(const std::optional<QString> &message) {
    if (!message)
        return kUnavailable;
    const QString t = Text::trimmed(*message);
    const bool unsuitable = t.isEmpty() || Text::graphemeCount(t) > 120 ||
                            std::any_of(t.begin(), t.end(), isLineBreak) || t.contains(u'/') ||
                            t.contains(u'\\') || t.contains(u'~') ||
                            t.contains(QLatin1String("provenance"), Qt::CaseInsensitive);
    if (unsuitable)
        return kUnavailable;
    return kUnavailable + u' ' + t;
}

QList<Call> plan(const State &state, const QList<TarnwickObservedSession> &sessions,
                 const QDateTime &now, bool viewerReady, bool remote) {
    QList<Call> calls;
    if (!viewerReady || remote || state.writesStopped)
        return calls;
    // When an ensure is due it is always the first call; sync relies on that and looks only at the
    // front of the list.
    if (state.needsEnsure || !state.workspaceId || Text::isBlank(*state.workspaceId))
        calls.push_back(Call::ensure());

    QSet<QString> seen;
    for (const TarnwickObservedSession &s : sessions) {
        const auto harness = reportedHarness(s.harness);
        if (!harness)
            continue;
        // Marked before the unchanged check below, because a session that is skipped as unchanged
        // is still alive and must not be reported as exited.
        seen.insert(s.id);
        const QString wire = s.kind == TarnwickObservedSession::Kind::working
                                 ? QStringLiteral("running")
                                 : QStringLiteral("idle");
        const QString title = TarnwickDeviceSessions::publishableTitle(s.title);
        const auto last = state.sent.constFind(s.id);
        // An unchanged session is repeated once its last accepted report is 30 seconds old:
        // skipped after 20 seconds, sent again at exactly 30. The remembered wire value is the
        // service's answer, so an answer that differs from the requested state makes the report
        // due again.
        if (last != state.sent.cend() && !last->exited && last->harness == *harness &&
            last->title == title && last->wire == wire && last->at.msecsTo(now) < 30000)
            continue;
        calls.push_back(Call::observe(*harness, s.id, title, wire));
    }
    // Sessions that were reported before but are no longer seen get an exit report with their last
    // harness and title. It is planned in each cycle until the service answers "exited".
    for (auto it = state.sent.cbegin(); it != state.sent.cend(); ++it)
        if (!seen.contains(it.key()) && !it->exited)
            calls.push_back(
                Call::observe(it->harness, it.key(), it->title, QStringLiteral("exited")));
    return calls;
}

// The arguments are taken by value because the coroutine can be suspended at each request, and
// references to a caller's objects might not outlive that.
QCoro::Task<Outcome> sync(State state, QList<TarnwickObservedSession> sessions, QDateTime now,
                          bool viewerReady, bool remote, TarnwickViewerClient client,
                          std::stop_token stop) {
    // Starts over with a fresh state: the sent reports, the identifiers and writesStopped are all
    // dropped, and the next local cycle begins with an ensure.
    if (remote)
        co_return Outcome{State{}, std::move(sessions), std::nullopt, false};
    if (!viewerReady) {
        // The sent reports and the last error are kept, but the workspace must be ensured again
        // once the viewer is ready.
        state.needsEnsure = true;
        // Copied before the state is moved, since the braces are evaluated left to right and the
        // moved state would no longer hold the error.
        auto error = state.mirrorError;
        co_return Outcome{std::move(state), std::move(sessions), std::move(error), false};
    }

    bool didEnsure = false;
    QList<Call> calls = plan(state, sessions, now, true, false);
    if (!calls.isEmpty() && calls.front().kind == Call::Kind::ensure) {
        auto ensured = co_await client.ensureDeviceWorkspace();
        if (!ensured) {
            const WriteFailure failure = WriteFailure::classify(ensured.error());
            switch (failure.kind) {
            case WriteFailure::Kind::rateLimited:
                // The earlier error line stays as it was, and needsEnsure is untouched, so the
                // next cycle tries again.
                break;
            case WriteFailure::Kind::remoteProfile:
                // plan returns nothing while this is set. Within this code only the fresh state of
                // the remote path clears it.
                state.writesStopped = true;
                state.mirrorError.reset();
                break;
            case WriteFailure::Kind::refused:
            case WriteFailure::Kind::unavailable:
                state.mirrorError = failure.line;
                break;
            }
            auto error = state.mirrorError;
            co_return Outcome{std::move(state), std::move(sessions), std::move(error), false};
        }
        const QString id = Text::trimmed(ensured->workspaceId);
        if (id.isEmpty()) {
            state.mirrorError = kUnavailable;
            auto error = state.mirrorError;
            co_return Outcome{std::move(state), std::move(sessions), std::move(error), false};
        }
        // Reports accepted by another workspace say nothing about this one; without clearing them,
        // unchanged sessions would be skipped and never appear there.
        if (!state.workspaceId || *state.workspaceId != id)
            state.sent.clear();
        // Must be worked out before confirmedWorkspaceId is overwritten below, or it would always
        // be false.
        didEnsure = !state.confirmedWorkspaceId || *state.confirmedWorkspaceId != id;
        state.workspaceId = id;
        state.confirmedWorkspaceId = id;
        state.needsEnsure = false;
        // Planned again because the first plan may rest on reports that were just cleared. The
        // identifier is now set and needsEnsure is false, so this plan holds no ensure.
        calls = plan(state, sessions, now, true, false);
    }

    std::optional<QString> firstLine;
    for (const Call &call : calls) {
        if (call.kind != Call::Kind::observe)
            continue;
        // Calls not made leave no record in sent, so the next cycle finds them due again.
        if (stop.stop_requested())
            break;
        auto answered = co_await client.observeDeviceSession(state.workspaceId.value_or(QString()),
                                                             call.harness, call.externalKey,
                                                             call.title, call.state);
        if (answered) {
            // Recorded only after the service accepted the report; a failed call leaves the older
            // record, and the change stays due. The time is the start of the cycle, not the moment
            // of the answer.
            state.sent.insert(call.externalKey,
                              State::Sent{call.harness, call.title, answered->state, now,
                                          answered->state == u"exited"});
            continue;
        }
        const TarnwickViewerError *v = viewerError(answered.error());
        if (v && v->kind() == TarnwickViewerError::Kind::rejected) {
            const QString lowered = v->message().toLower();
            // Passes over this session without an error line; the remaining sessions are still
            // tried.
            if (isRateLimited(lowered))
                continue;
            if (isRemoteRejection(lowered)) {
                state.writesStopped = true;
                // Drops a line collected from an earlier session, so a remote profile does not
                // show as an error.
                firstLine.reset();
                break;
            }
            // Another rejection makes the next cycle ensure the workspace again. The loop goes on,
            // and only the first such message is kept.
            state.needsEnsure = true;
            if (!firstLine)
                firstLine = sidebarLine(v->message());
            continue;
        }
        if (!firstLine)
            firstLine = kUnavailable;
        // A failure that is not a rejection ends the cycle, leaving the remaining reports for the
        // next one.
        break;
    }
    // Replaces the earlier error even when there is none now, so a cycle without a failure to show
    // clears the sidebar line.
    state.mirrorError = firstLine;
    auto error = state.mirrorError;
    co_return Outcome{std::move(state), std::move(sessions), std::move(error), didEnsure};
}

} // namespace TarnwickDeviceMirror

namespace TarnwickActiveProfile {

namespace {

QString stripTrailingSlash(QString path) {
    // The size check keeps the root folder: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

std::optional<tarnwick::JSONValue> readObject(const QString &path, qsizetype maxBytes) {
    const auto bytes = readBounded(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    auto parsed =
        tarnwick::JSONValue::parseBytes(std::string_view(bytes->constData(), bytes->size()));
    if (!parsed || !parsed->objectValue())
        return std::nullopt;
    return std::move(*parsed);
}

} // namespace

// Reads until the end or the limit instead of relying on a reported file size. A single read may
// return fewer bytes than asked for, hence the loop.
std::optional<QByteArray> readBounded(const QString &path, qsizetype maxBytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray data(maxBytes, Qt::Uninitialized);
    qsizetype got = 0;
    bool failed = false;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(maxBytes - got));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    bool larger = false;
    if (!failed && got == maxBytes) {
        char extra = 0;
        // One more byte tells a file of exactly the limit from a larger one: with a limit of 4096,
        // a file of 4096 bytes is accepted and one of 4097 is refused.
        larger = ::read(fd, &extra, 1) == 1;
    }
    ::close(fd);
    if (failed || got == 0 || larger)
        return std::nullopt;
    // The buffer was created uninitialised at full size, so the part that was not filled must be
    // cut off.
    data.truncate(got);
    return data;
}

// TARNWICK_CONFIG_DIR wins and is used as the folder itself. Otherwise "/tarnwick" is added to the
// configuration base, for which a non-blank HOME in the environment takes precedence over the home
// argument.
QString configDirectory(const QString &home, const QMap<QString, QString> &environment) {
    const QString configured =
        Text::trimmed(environment.value(QStringLiteral("TARNWICK_CONFIG_DIR")));
    if (!configured.isEmpty())
        return stripTrailingSlash(configured);
    const QString envHome = Text::trimmed(environment.value(QStringLiteral("HOME")));
    const QString homeFolder = envHome.isEmpty() ? home : envHome;
    const QString xdg = Text::trimmed(environment.value(QStringLiteral("XDG_CONFIG_HOME")));
    const QString base = XDGFolders::configHome(xdg, homeFolder);
    return stripTrailingSlash(base + QStringLiteral("/tarnwick"));
}

// Requires the prefix and then 1 to 124 of the listed ASCII characters. A slash is not among them,
// and since the prefix comes first, dots cannot form a "." or ".." folder name.
bool isJoinProfileId(const QString &id) {
    static const QString prefix = QStringLiteral("join-ein_");
    if (!id.startsWith(prefix))
        return false;
    const auto rest = QStringView(id).mid(prefix.size()).toUcs4();
    if (rest.isEmpty() || rest.size() > 124)
        return false;
    for (char32_t c : rest) {
        const bool ok = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                        (c >= U'0' && c <= U'9') || c == U'_' || c == U'.' || c == U'-';
        if (!ok)
            return false;
    }
    return true;
}

// An active id of "join-ein_ab" selects profiles/join-ein_ab/config.json; a missing, "default" or
// malformed id selects the config.json at the top of the folder.
bool isRemote(const QString &home, const QMap<QString, QString> &environment) {
    const QString folder = configDirectory(home, environment);
    std::optional<QString> active;
    if (auto object = readObject(folder + QStringLiteral("/active-profile.json"), 4096))
        if (const auto *a = (*object)["active"]; a && a->stringValue())
            active = QString::fromStdString(*a->stringValue());
    // Only a well-formed join profile id names a folder of its own; the id never walks the
    // path anywhere else.
    const QString config =
        active && *active != u"default" && isJoinProfileId(*active)
            ? folder + QStringLiteral("/profiles/") + *active + QStringLiteral("/config.json")
            : folder + QStringLiteral("/config.json");
    const auto object = readObject(config, 65536);
    if (!object)
        return false;
    const auto *mode = (*object)["mode"];
    // The match is exact, so another spelling such as "Remote" counts as local.
    return mode && mode->stringValue() && *mode->stringValue() == "remote";
}

} // namespace TarnwickActiveProfile

} // namespace overbrow
