// The Session state dialog: what one agent session last reported, read-only.

#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetStatusPanel.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QComboBox>

namespace overbrow {

// Builds the read-only dialog about one agent session from the store's session list. buildSession
// asks chosenSession which session to show, turns its displayed state into a glyph, title and
// sentence through sessionCopy, and adds a line of facts from sessionFacts. When the choice is
// open, a picker writes the picked id into the shared draft, where chosenSession looks first the
// next time the sheet is built. An empty list ends early in an unavailable frame.
WorkSheetLive::SessionCopy WorkSheetLive::sessionCopy(const QString &word) {
    if (word == u"Active")
        return {QStringLiteral("\u25C9"), QStringLiteral("The agent is working"),
                QStringLiteral("Its latest report says it is running and has not expired.")};
    if (word == u"Starting")
        return {QStringLiteral("\u25CC"), QStringLiteral("The agent is starting"),
                QStringLiteral("It reported that it is starting up.")};
    if (word == u"Stopping")
        return {QStringLiteral("\u25CC"), QStringLiteral("The agent is stopping"),
                QStringLiteral("It reported that it is shutting down.")};
    if (word == u"Idle")
        return {QStringLiteral("\u25F7"), QStringLiteral("The agent is idle"),
                QStringLiteral("It reported that it is open and not working on anything.")};
    if (word == u"Ended")
        return {QStringLiteral("\u25A0"), QStringLiteral("The session ended"),
                QStringLiteral("The agent reported that this session exited. That doesn\u2019t "
                               "say whether the work was finished.")};
    if (word == u"Failed")
        return {
            QStringLiteral("!"), QStringLiteral("The session failed"),
            QStringLiteral("The agent reported a failure. No further detail is available here.")};
    // Any other word ends up here, an empty one included. The comparisons above are
    // case-sensitive, so "active" would read as unknown, and a new state word needs its own
    // branch.
    return {QStringLiteral("\u2301"), QStringLiteral("State unknown"),
            QStringLiteral("There is no current report from this session. It may or may not "
                           "still be running.")};
}

// Joins up to three parts with a middle dot. The agent's name is left out when it equals the
// harness label apart from case, so a session named "abc" under the label "ABC" shows that name
// once. The age is left out when elapsed gives no value.
QString WorkSheetLive::sessionFacts(const TarnwickAgentSession &session, const QDateTime &now) {
    const auto harness = TarnwickHarnessID::matching(session.harness);
    // An identifier that matches no harness is shown just as the session reported it.
    const QString harnessLabel = harness ? harness->label() : session.harness;
    QStringList parts;
    if (!session.agentDisplayName.isEmpty() &&
        session.agentDisplayName.compare(harnessLabel, Qt::CaseInsensitive) != 0)
        parts << session.agentDisplayName;
    parts << harnessLabel;
    if (const auto seconds = TarnwickAgentSession::elapsed(session.startedAt, now))
        parts << QStringLiteral("started ") + TarnwickAgentSession::ageLabel(*seconds) +
                     QStringLiteral(" ago");
    return parts.join(QStringLiteral("  \u00B7  "));
}

std::optional<TarnwickAgentSession> WorkSheetLive::chosenSession() const {
    const QList<TarnwickAgentSession> &sessions = store_.agentSessions();
    // A pick kept in the draft wins over the subject the dialog was opened with.
    const std::optional<QString> key = draft_->selectedID() ? draft_->selectedID() : subject_;
    if (key) {
        for (const TarnwickAgentSession &s : sessions) {
            if (s.id == *key)
                return s;
        }
    }
    // Reached when there is no key or its session has left the list. A lone session stands in only
    // if the dialog had no subject; otherwise the dialog would show a different session from the
    // one it was opened for.
    if (!subject_ && sessions.size() == 1)
        return sessions.front();
    return std::nullopt;
}

WorkSheetFrame *WorkSheetLive::buildSession() {
    const QList<TarnwickAgentSession> &sessions = store_.agentSessions();
    if (sessions.isEmpty()) {
        const QString text =
            store_.sessionsError()
                ? TarnwickViewerCopy::sessionNotice(*store_.sessionsError())
                : QStringLiteral("The current view has no reported agent session.");
        return unavailable(QStringLiteral("Agent session"), QStringLiteral("\u2301"),
                           QStringLiteral("No session to show"), text);
    }
    const auto chosen = chosenSession();
    QList<QWidget *> content;
    bool subjectListed = false;
    for (const TarnwickAgentSession &s : sessions)
        subjectListed = subjectListed || (subject_ && s.id == *subject_);
    // A listed subject settles the choice, so no picker appears. Without a subject, one session
    // needs none and two do. With a subject that is gone from the list, even one remaining session
    // is offered rather than assumed.
    if (!subjectListed && (sessions.size() > 1 || subject_)) {
        auto *picker = new QComboBox;
        picker->setObjectName(QStringLiteral("workSessionPicker"));
        picker->setAccessibleName(QStringLiteral("Session"));
        // This row carries an empty id, which the handler below turns into nullopt, so choosing it
        // clears the pick.
        picker->addItem(QStringLiteral("Choose a session"), QString());
        for (const TarnwickAgentSession &s : sessions)
            picker->addItem(s.listTitle(), s.id);
        const int shown = chosen ? picker->findData(chosen->id) : 0;
        picker->setCurrentIndex(shown < 0 ? 0 : shown);
        // The handler holds its own shared pointer to the draft. It listens to activated, which is
        // emitted for the user's choices only, so setCurrentIndex above doesn't write to the
        // draft.
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        connect(picker, &QComboBox::activated, this, [draft, picker](int index) {
            const QString id = picker->itemData(index).toString();
            draft->setSelectedID(id.isEmpty() ? std::nullopt : std::optional(id));
        });
        content << picker;
    }
    // One reading of the clock serves both the state and the age, so the two can't disagree.
    const QDateTime now = clock_();
    if (chosen) {
        const SessionCopy copy = sessionCopy(chosen->displayedState(now));
        // Without an action the panel makes no button, so the empty function is never run.
        content << new WorkSheetStatusPanel(copy.glyph, copy.title, copy.sentence, std::nullopt,
                                            [] {});
        content << (new WorkLabel(sessionFacts(*chosen, now), 11, QFont::Normal, WorkColor::muted))
                       ->wrapping();
    }
    content << (new WorkLabel(QStringLiteral("Reconnecting, resuming and messaging an agent "
                                             "aren\u2019t available here."),
                              11, QFont::Normal, WorkColor::muted))
                   ->wrapping();

    const auto &updated = store_.lastUpdated();
    const QString hint = updated ? QStringLiteral("Last checked ") +
                                       WorkCopy::shortTime(updated->toLocalTime().time())
                                 : QStringLiteral("Not checked yet");
    QList<QWidget *> actions{
        new WorkSheetHint(hint), new WorkSheetSpacer,
        new WorkSheetButton(QStringLiteral("Refresh"), false, store_.isLoading(),
                            [this] { refreshStore(); }),
        new WorkSheetButton(QStringLiteral("Close"), true, false, [this] { close(); })};
    const QString title = chosen ? chosen->listTitle() : QStringLiteral("Agent session");
    return makeFrame(520, title, workspaceName() + QStringLiteral("  /  Reported state"), false,
                     content, actions);
}

} // namespace overbrow
