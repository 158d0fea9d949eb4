/*
 * Describes an operator write and puts its results into words. The factories fix the kind and fill
 * the target, and the other methods choose by that kind, reading `to` for promotions alone. The
 * method name goes into the request body that OperatorWriteClient builds, while the remaining
 * texts are for the user. A write ends in a sent line, in the copy of a failure, or in the
 * separate unconfirmed copy when nobody knows whether it landed.
 */
#include "Overbrow/LedgerViewer/OperatorWrite.h"

#include "Overbrow/LedgerViewer/LessonLifecycle.h"

namespace overbrow {

OperatorWriteKind OperatorWriteKind::acceptDecision(QString decisionId) {
    return {Case::acceptDecision, std::move(decisionId), {}};
}

OperatorWriteKind OperatorWriteKind::retireDecision(QString decisionId) {
    return {Case::retireDecision, std::move(decisionId), {}};
}

OperatorWriteKind OperatorWriteKind::promoteLesson(QString lessonId, QString to) {
    return {Case::promoteLesson, std::move(lessonId), std::move(to)};
}

// The prefix keeps a decision and a lesson with the same id apart: id "7" gives "decision:7" or
// "lesson:7".
QString OperatorWriteKind::targetKey() const {
    return (isDecision() ? QStringLiteral("decision:") : QStringLiteral("lesson:")) + targetId;
}

// These names are sent to the bridge as the "method" member of the body, so they are part of the
// contract with it and can't be reworded like the display texts.
QString OperatorWriteKind::method() const {
    switch (kind) {
    case Case::acceptDecision:
        return QStringLiteral("accept_decision");
    case Case::retireDecision:
        return QStringLiteral("retire_decision");
    case Case::promoteLesson:
        return QStringLiteral("promote_lesson");
    }
    return {};
}

QString OperatorWriteKind::headline() const {
    switch (kind) {
    case Case::acceptDecision:
        return QStringLiteral("Approve decision");
    case Case::retireDecision:
        return QStringLiteral("Retire decision");
    // The status is shown just as it is stored: "tested" gives "Promote to tested".
    case Case::promoteLesson:
        return QStringLiteral("Promote to ") + to;
    }
    return {};
}

QString OperatorWriteKind::sentLine() const {
    switch (kind) {
    case Case::acceptDecision:
        return QStringLiteral("Accepted — the decision is recorded.");
    case Case::retireDecision:
        return QStringLiteral("Retired — the decision is recorded.");
    // A promotion leaves the switch because its line depends on the status reached, not on the
    // kind.
    case Case::promoteLesson:
        break;
    }
    // The comparisons are exact, case included, so "Tested" would match none of them and get the
    // general line at the end.
    if (to == u"proposed")
        return QStringLiteral("Proposed — the lesson is recorded.");
    if (to == u"tested")
        return QStringLiteral("Tested — the lesson is recorded.");
    if (to == u"verified")
        return QStringLiteral("Verified — the lesson is recorded.");
    if (to == u"approved")
        return QStringLiteral("Approved — the lesson is recorded.");
    if (to == u"reusable")
        return QStringLiteral("Reusable — the lesson is recorded.");
    // A status not named above still gets a line that holds for every promotion.
    return QStringLiteral("Promoted — the lesson is recorded.");
}

// A decision has no attestation. For a lesson the target status alone settles it, since neither
// the lesson id nor its present status is passed on.
std::optional<QString> OperatorWriteKind::attestation() const {
    if (isDecision())
        return std::nullopt;
    return LessonLifecycle::attestation(to);
}

// This only words the complaint. Neither this type nor the body builder checks the reason, so a
// caller has to do that before it sends the write.
QString OperatorWriteKind::emptyReasonCopy() const {
    switch (kind) {
    case Case::acceptDecision:
        return QStringLiteral("A reason is required to approve.");
    case Case::retireDecision:
        return QStringLiteral("A reason is required to retire.");
    case Case::promoteLesson:
        return QStringLiteral("A reason is required to promote.");
    }
    return {};
}

LedgerFailureCopy OperatorWriteFail::copy() const {
    switch (kind) {
    // The live client looks the token up again for every write, which is why Retry can succeed
    // after the file appears without a restart. `tried` is filled for this kind alone.
    case Case::tokenMissing:
        return {QStringLiteral("No intent token at ") + tried +
                    QStringLiteral(" — run `ostrel-app intent` once."),
                QStringLiteral("The token is read when a write goes out, not at launch; then "
                               "press Retry and the same write goes out under its original "
                               "request id.")};
    // "Nothing was sent" holds because the client uses this kind only when it could not connect or
    // when it turned the address down before sending.
    case Case::unreachable:
        return {QStringLiteral("The intent bridge isn't reachable."),
                QStringLiteral("Nothing was sent. Start the intent bridge (`ostrel-app intent`), "
                               "then retry.")};
    case Case::forbidden:
        return {QStringLiteral("The intent bridge refused this write."),
                QStringLiteral("The bridge says this operator may not decide. Nothing was "
                               "recorded; check the bridge's token and permissions, then "
                               "retry.")};
    // This kind and notFound are the two for which triggersRefresh is true, and both texts rely on
    // the list being read again.
    case Case::conflict:
        return {QStringLiteral("The record changed since you opened it — refreshed."),
                QStringLiteral("The list now shows the record as the bridge holds it. Review "
                               "it, then retry or close.")};
    case Case::notFound:
        return {QStringLiteral("The bridge doesn't hold that record anymore."),
                QStringLiteral("It may have been decided elsewhere. The list is refreshing; "
                               "close this once it settles.")};
    case Case::validation:
        return {QStringLiteral("The intent bridge refused this write as malformed."),
                QStringLiteral("Nothing was recorded. Refresh the page and try again; if it "
                               "repeats, the bridge and this app may disagree on the "
                               "contract.")};
    // Refusals that classify can't place end up here, so the text claims no more than that nothing
    // is confirmed.
    case Case::service:
        return {QStringLiteral("The intent bridge reported a problem."),
                QStringLiteral("Nothing is confirmed. Retry the write once the bridge is healthy "
                               "again.")};
    }
    return {};
}

// An unknown landing is not a kind of OperatorWriteFail, so its copy stands apart. The request id
// is a field of OperatorWrite, so a retry has to send the same write again, not build one with a
// new id.
LedgerFailureCopy operatorUnconfirmedCopy() {
    return {QStringLiteral("The bridge didn't answer in time."),
            QStringLiteral("The write may or may not have landed. Only a retry with the same "
                           "request id resolves it.")};
}

} // namespace overbrow
