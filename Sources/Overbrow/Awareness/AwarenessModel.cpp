/*
 * Holds the state behind the awareness surfaces and derives the headline from it. A read runs from
 * begin, which hands out a number and enters Loading, to finish, which accepts only the reply with
 * that number and moves to Loaded or Failed. Each full summary is compared with the one before it
 * to find investigations that were just resolved. Held requests and policy notices arrive
 * separately and do not depend on the phase. No clock is read here: callers pass the time, and a
 * window ends when that time reaches its limit.
 */
#include "Overbrow/Awareness/AwarenessModel.h"

#include "Overbrow/Awareness/AwarenessPrivacy.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/NeedsYouModel.h"

#include <set>
#include <utility>

namespace overbrow {

namespace {

QDateTime plusSeconds(const QDateTime &t, double seconds) {
    return t.addMSecs(qint64(seconds * 1000));
}

QString counted(std::int64_t n, const char *one, const char *many) {
    if (n == 1)
        return QString::fromUtf8(one);
    return QString::number(n) + QString::fromUtf8(many);
}

QString needsYouText(std::int64_t h, std::int64_t d, std::int64_t l, std::int64_t total) {
    const std::int64_t t = h + d + l;
    // A summary may count items that are neither held requests, decisions nor lessons; naming
    // them as lessons would say something the ledger did not.
    if (t == 0)
        return total == 1 ? QStringLiteral("1 item needs you")
                          : QString::number(total) + QStringLiteral(" items need you");
    if (t < 2) {
        if (h == 1)
            return QStringLiteral("1 request needs you");
        if (d == 1)
            return QStringLiteral("1 decision needs you");
        return QStringLiteral("1 lesson needs review");
    }
    const QString n = QString::number(t);
    if (d + l == 0)
        return n + QStringLiteral(" requests need you");
    if (d == t)
        return n + QStringLiteral(" decisions need you");
    if (l == t)
        return n + QStringLiteral(" lessons need review");
    // Reached by mixtures only: h = 2, d = 1 and l = 0 give t = 3 and "3 items need you".
    return n + QStringLiteral(" items need you");
}

} // namespace

AwarenessModel::AwarenessModel(double resolvedInterval) : resolvedInterval_(resolvedInterval) {}

std::int64_t AwarenessModel::begin() {
    ++counter_;
    phase_ = Loading{counter_};
    return counter_;
}

bool AwarenessModel::finish(std::int64_t read, const LedgerResult<AwarenessResult> &result,
                            const QDateTime &now) {
    const auto *loading = std::get_if<Loading>(&phase_);
    // begin gives each read a new number, so a late reply to an older read fails this test, and so
    // does a second reply to a read already finished.
    if (!loading || loading->read != read)
        return false;
    if (!result) {
        phase_ = Failed{read, result.error()};
        // The last summary stays as the baseline for observedTransitions, but without a cursor
        // current() does not show it, even during the next read.
        cursor_.reset();
        validUntil_.reset();
        resolvedUntil_.reset();
        lastReadAt_.reset();
        observedResolved_.clear();
        return true;
    }
    if (const auto *u = std::get_if<AwarenessUnchanged>(&*result)) {
        // An unchanged reply carries no summary, so it is usable only with a summary and a cursor
        // in hand. After a failed read the cursor is gone, and such a reply counts as invalid.
        if (!lastSummary_ || !cursor_) {
            phase_ = Failed{read, LedgerViewerError::invalid};
            cursor_.reset();
            validUntil_.reset();
            return true;
        }
        cursor_ = u->cursor;
        validUntil_ = u->validUntil;
        lastReadAt_ = now;
        phase_ = Loaded{read, *lastSummary_, now};
        return true;
    }
    const auto &s = std::get<AwarenessSummary>(*result);
    // Has to run before lastSummary_ is replaced below; afterwards the summary would be compared
    // with itself and nothing would be new.
    QList<AwarenessResolvedRow> news = observedTransitions(lastSummary_, s);
    // Without news the earlier rows keep their window. News replaces those rows, rather than
    // adding to them, and starts the window again.
    if (!news.isEmpty()) {
        observedResolved_ = std::move(news);
        resolvedUntil_ = plusSeconds(now, resolvedInterval_);
    }
    lastSummary_ = s;
    cursor_ = s.cursor;
    validUntil_ = s.validUntil;
    lastReadAt_ = now;
    phase_ = Loaded{read, s, now};
    return true;
}

void AwarenessModel::setHeld(QList<AwarenessHeldRequest> held) {
    for (AwarenessHeldRequest &request : held) {
        // A mark in the new list wins; otherwise the old mark of the same id is carried over. A
        // missing mark therefore does not clear one: that takes setArmed with none, or the request
        // leaving the list.
        if (request.armed)
            continue;
        for (const AwarenessHeldRequest &old : std::as_const(held_)) {
            if (old.id == request.id) {
                request.armed = old.armed;
                break;
            }
        }
    }
    held_ = std::move(held);
}

void AwarenessModel::setArmed(const QString &requestId, std::optional<AwarenessArmedState> state) {
    for (AwarenessHeldRequest &request : held_) {
        if (request.id == requestId)
            request.armed = state;
    }
}

void AwarenessModel::noteBlockedByPolicy(const std::optional<QString> &reason,
                                         const QDateTime &at) {
    QString text = blockedByPolicyFallback;
    const QString trimmed = reason ? Text::trimmed(*reason) : QString();
    if (!trimmed.isEmpty()) {
        const QString shown = AwarenessPrivacy::safe(trimmed, 120);
        // The text from safe() is checked again, because if it is blank the fallback has to stand.
        if (!Text::trimmed(shown).isEmpty())
            text = shown;
    }
    blockedNotice_ =
        AwarenessBlockedNotice{blockedByPolicyTitle, text, plusSeconds(at, blockedInterval)};
}

std::optional<AwarenessBlockedNotice> AwarenessModel::notice(const QDateTime &now) const {
    if (blockedNotice_ && now < blockedNotice_->until)
        return blockedNotice_;
    return std::nullopt;
}

std::optional<AwarenessModel::Current> AwarenessModel::current() const {
    if (const auto *loaded = std::get_if<Loaded>(&phase_))
        return Current{loaded->summary, loaded->at};
    // A running read keeps the last summary on show, with the time of the read that last confirmed
    // it. After a failure the cursor is empty, so the next read shows none until it succeeds.
    if (isLoading() && lastSummary_ && cursor_ && lastReadAt_)
        return Current{*lastSummary_, *lastReadAt_};
    return std::nullopt;
}

std::optional<QDateTime> AwarenessModel::readAt() const {
    if (const auto *loaded = std::get_if<Loaded>(&phase_))
        return loaded->at;
    if (isLoading() && lastSummary_ && cursor_ && lastReadAt_)
        return lastReadAt_;
    return std::nullopt;
}

bool AwarenessModel::needsRefresh(const QDateTime &now) const {
    return validUntil_ && now >= *validUntil_;
}

QList<AwarenessResolvedRow> AwarenessModel::recentlyResolved(const QDateTime &now) const {
    if (resolvedUntil_ && now < *resolvedUntil_)
        return observedResolved_;
    return {};
}

AwarenessHeadline AwarenessModel::headline(const QDateTime &now) const {
    using Kind = AwarenessHeadline::Kind;
    const std::optional<Current> shown = current();
    const AwarenessSummary *s = shown ? &shown->summary : nullptr;

    // Held requests need no summary, so they are announced even while the ledger is offline.
    if (!held_.isEmpty() || (s && s->counts.needsYouTotal > 0)) {
        const std::int64_t d = s ? s->counts.needsYouDecisions : 0;
        const std::int64_t l = s ? s->counts.needsYouLessons : 0;
        QString subline;
        if (!held_.isEmpty()) {
            subline =
                QStringLiteral("Waiting on ") + AwarenessPrivacy::safe(held_.front().toolName, 60);
        } else if (s && !s->needsYou.isEmpty()) {
            subline = s->needsYou.front().kind == AwarenessNeedsYouRow::Kind::decision
                          ? QStringLiteral("A security decision is awaiting review")
                          : QStringLiteral("A lesson is awaiting review");
        }
        const std::int64_t total = s ? s->counts.needsYouTotal : 0;
        return {Kind::needsYou, needsYouText(held_.size(), d, l, total), subline};
    }
    // Without a summary no count is claimed. A failure tells its kind; a first read, or a retry
    // after a failure, shows as checking.
    if (!s) {
        if (const auto *failed = std::get_if<Failed>(&phase_)) {
            if (failed->reason == LedgerViewerError::unreachable)
                return {Kind::offline, offlineText,
                        QStringLiteral("Counts unavailable until it is back")};
            return {Kind::unreadable, QStringLiteral("Can't read the ledger"),
                    QStringLiteral("Nothing shown rather than a wrong all-clear")};
        }
        return {Kind::checking, QStringLiteral("Checking\u2026"), {}};
    }
    // From here the first match wins: blocked hides resolved, and resolved hides running.
    if (s->counts.blocked >= 1)
        return {Kind::blocked, QStringLiteral("Blocked"),
                counted(s->counts.blocked, "1 investigation is blocked",
                        " investigations are blocked")};
    if (resolvedUntil_ && now < *resolvedUntil_ && !observedResolved_.isEmpty())
        return {Kind::resolved, QStringLiteral("Resolved"),
                counted(observedResolved_.size(), "1 investigation resolved",
                        " investigations resolved")};
    if (s->counts.active >= 1)
        return {Kind::running, QStringLiteral("Running"),
                counted(s->counts.active, "1 investigation in progress",
                        " investigations in progress")};
    return {Kind::monitoring, QStringLiteral("Monitoring"), QStringLiteral("Nothing needs you")};
}

QList<AwarenessResolvedRow>
AwarenessModel::observedTransitions(const std::optional<AwarenessSummary> &previous,
                                    const AwarenessSummary &current) {
    // With no earlier summary to compare, rows already resolved at the first read are not news.
    if (!previous)
        return {};
    const auto seconds = [](const std::optional<QDateTime> &t) {
        return t ? double(t->toMSecsSinceEpoch()) / 1000.0 : -1.0;
    };
    // The key includes the time, so an investigation resolved again at a later time counts as new.
    std::set<std::pair<QString, double>> known;
    for (const AwarenessResolvedRow &row : previous->resolvedRecent)
        known.emplace(row.investigationId, seconds(row.statusChangedAt));
    // The five seconds let in changes made just before the previous summary but missing from it.
    // If that was generated at 12:00:00, an unknown row stamped 11:59:57 is news and one stamped
    // 11:59:50 is not. A row without a time never is.
    const QDateTime cutoff = previous->generatedAt.addSecs(-5);
    QList<AwarenessResolvedRow> news;
    for (const AwarenessResolvedRow &row : current.resolvedRecent) {
        if (row.statusChangedAt && *row.statusChangedAt > cutoff &&
            !known.contains({row.investigationId, seconds(row.statusChangedAt)}))
            news.push_back(row);
    }
    return news;
}

LedgerFailureCopy AwarenessModel::failureCopy(LedgerViewerError error, const QString &base) {
    return NeedsYouModel::failureCopy(error, base);
}

} // namespace overbrow
