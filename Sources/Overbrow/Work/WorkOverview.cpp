/*
 * Builds a fixed stack of sections once and refills it from the store each time sync() runs. The
 * constructor creates labels, notes and keyed runs in display order; sync() then reads the
 * workspace context, the board and the session list, hands each run its keys or cards, and shows
 * or hides the note that stands in for an empty section. A click on a row or a proposed decision
 * writes the selection, route or sheet to the window's shared UI object, so no selection state is
 * kept here.
 */
#include "Overbrow/Work/WorkOverview.h"

#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkRecordCard.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkSessionRow.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {

// A child with some room above it.
QWidget *padded(QWidget *child, int top) {
    // The holder starts without a parent: its layout takes in the child, and the caller must add
    // the holder to a layout of its own, which then owns both.
    auto *holder = new QWidget;
    auto *layout = WorkLayout::column(holder, 0, QMargins(0, top, 0, 0));
    layout->addWidget(child);
    return holder;
}

} // namespace

// Each helper appends to the end of the layout it is given, so the order of calls below is the
// order on screen.
WorkOverview::WorkOverview(WorkWindowParts &parts, QWidget *parent)
    : QWidget(parent), parts_(parts),
      name_(new WorkLabel(QString(), 12, QFont::Normal, WorkColor::muted)),
      truncated_(new WorkBanner(QString())) {
    auto *outer = WorkLayout::column(this, 2);
    outer->addWidget(name_);
    outer->addWidget(truncated_);
    auto *rows = new QWidget;
    rows_ = run(WorkLayout::column(rows, 2, QMargins(0, 4, 0, 0)));
    outer->addWidget(rows);

    auto *holder = new QWidget;
    auto *sections = WorkLayout::column(holder, 8);
    noTasks_ = note(sections, QStringLiteral("No open tasks."));
    goalLabel_ = sectionLabel(sections, QStringLiteral("Goal"));
    goal_ = run(sections);
    sectionLabel(sections, QStringLiteral("Agent sessions"));
    sessionsNote_ = note(sections, QString());
    sessions_ = run(sections);
    moreSessions_ = note(sections, QStringLiteral("More sessions may be available."));
    sectionLabel(sections, QStringLiteral("Decisions"));
    noDecisions_ = note(sections, QStringLiteral("No decisions recorded."));
    decisions_ = run(sections);
    sectionLabel(sections, QStringLiteral("Findings"));
    noFindings_ = note(sections, QStringLiteral("No findings recorded."));
    findings_ = run(sections);
    sectionLabel(sections, QStringLiteral("Sources"));
    noSources_ = note(sections, QStringLiteral("No sources recorded."));
    sources_ = run(sections);
    sectionLabel(sections, QStringLiteral("People and agents"));
    noPeople_ = note(sections, QStringLiteral("No participants returned."));
    people_ = run(sections);
    conversation_ =
        new WorkConversationSection(parts_.messages, parts_.loader, QString(), std::nullopt);
    sections->addWidget(padded(conversation_, 14));
    outer->addWidget(holder);
}

WorkKeyedRun *WorkOverview::run(QVBoxLayout *layout) {
    // Each run is allocated on its own, so the pointer handed out stays valid when the vector
    // grows and moves its elements.
    runs_.push_back(std::make_unique<WorkKeyedRun>(layout));
    return runs_.back().get();
}

QWidget *WorkOverview::sectionLabel(QVBoxLayout *layout, const QString &text) {
    // The padded holder is returned rather than the label inside it, so hiding the result, as
    // sync() does for the goal, also takes away the 14 pixels above the text.
    QWidget *label = padded(new WorkSectionLabel(text), 14);
    layout->addWidget(label);
    return label;
}

WorkLabel *WorkOverview::note(QVBoxLayout *layout, const QString &text) {
    auto *label = (new WorkLabel(text, 12, QFont::Normal, WorkColor::muted))->wrapping();
    layout->addWidget(label);
    return label;
}

bool WorkOverview::showsConversation() const {
    // Visibility is asked relative to the parent, so the answer can be true while the window
    // itself is not shown.
    return isVisibleTo(parentWidget()) && parts_.store.context().has_value();
}

void WorkOverview::sync(const WorkBoard &b) {
    const auto &context = parts_.store.context();
    // Without a context every widget keeps what the last sync gave it.
    if (!context)
        return;
    // A pointer that the click handlers can copy, since they run long after this call; the UI
    // object must outlive the rows and cards.
    WorkUI *ui = &parts_.ui;
    const auto &subject = ui->subjectID();
    name_->setFullText(context->workspace.name);
    truncated_->setVisible(!context->truncatedSections.isEmpty());
    // The sections "findings" and "sources" give "Some results are truncated: findings, sources."
    // With none the text is still set, but the banner is hidden.
    truncated_->setText(QStringLiteral("Some results are truncated: ") +
                        context->truncatedSections.join(QStringLiteral(", ")) + QLatin1Char('.'));

    QStringList keys;
    for (const auto &item : b.items)
        keys << item.id;
    // The first callback builds the row for key i, the second refreshes a row that already exists.
    // Both index b.items, so the keys must match it in order and length.
    rows_->sync<WorkRow>(
        keys,
        [&](int i) {
            // The id is copied because the board passed to this call may be gone by the time the
            // row is clicked.
            const QString id = b.items[i].id;
            auto *row = new WorkRow(b.items[i], [ui, id] {
                ui->setSubjectID(std::nullopt);
                ui->setRoute(WorkRoute::thread(id));
            });
            row->setHighlighted(subject && *subject == id);
            return row;
        },
        [&](WorkRow *row, int i) {
            row->setItem(b.items[i]);
            row->setHighlighted(subject && *subject == b.items[i].id);
        });
    noTasks_->setVisible(b.items.isEmpty());

    // Holds one card or none, so the same call below covers a workspace with a goal and one
    // without.
    QList<WorkRecordCardContent> goal;
    if (context->goal)
        goal.append({QStringLiteral("Goal"), *context->goal, {}});
    workSyncRecordCards(*goal_, goal, subject);
    goalLabel_->setVisible(context->goal.has_value());

    const auto &error = parts_.store.sessionsError();
    QList<TarnwickAgentSession> sessions = parts_.store.agentSessions();
    // One note serves two cases: an error takes precedence over the empty message, and it can
    // appear together with sessions that are still listed.
    sessionsNote_->setVisible(error || sessions.isEmpty());
    sessionsNote_->setFullText(error ? TarnwickViewerCopy::sessionNotice(*error)
                                     : QStringLiteral("No agent sessions reported."));
    // Sorting comes before the keys are gathered, as the callbacks index the sorted list. The sort
    // is stable, so sessions that rank equal keep the order the store gave them.
    std::stable_sort(sessions.begin(), sessions.end(), &TarnwickAgentSession::listOrder);
    keys.clear();
    for (const auto &session : sessions)
        keys << session.id;
    sessions_->sync<WorkSessionRow>(
        keys,
        [&](int i) {
            auto *row = new WorkSessionRow(sessions[i]);
            row->setHighlighted(subject && *subject == sessions[i].id);
            // The session id is read from the row at click time, because the local list is gone by
            // then. Connecting to clicked is also what makes the frame focusable and pressable by
            // key.
            connect(row, &WorkFrame::clicked, this, [ui, row] {
                ui->setSubjectID(row->sessionID());
                ui->setSheet(WorkSheet::sessionState);
            });
            return row;
        },
        [&](WorkSessionRow *row, int i) {
            row->setSession(sessions[i]);
            row->setHighlighted(subject && *subject == sessions[i].id);
        });
    moreSessions_->setVisible(parts_.store.sessionsTruncated());

    // Proposed decisions go before accepted ones, and only they carry an action: it selects the
    // decision and opens the sheet for deciding.
    QList<WorkRecordCardContent> decisions;
    for (const auto &decision : context->proposedDecisions) {
        const QString id = decision.id;
        decisions.append({QStringLiteral("◇  Decision · Proposed"), decision, [ui, id] {
                              ui->setSubjectID(id);
                              ui->setSheet(WorkSheet::decide);
                          }});
    }
    for (const auto &decision : context->acceptedDecisions)
        decisions.append({QStringLiteral("◇  Decision · Accepted"), decision, {}});
    workSyncRecordCards(*decisions_, decisions, subject);
    noDecisions_->setVisible(decisions.isEmpty());

    QList<WorkRecordCardContent> findings;
    for (const auto &finding : context->findings)
        findings.append({QStringLiteral("◇  Finding"), finding, {}});
    workSyncRecordCards(*findings_, findings, subject);
    noFindings_->setVisible(findings.isEmpty());

    QList<WorkRecordCardContent> sources;
    for (const auto &artifact : context->artifacts)
        sources.append({QStringLiteral("▤  Source"), artifact, {}});
    workSyncRecordCards(*sources_, sources, subject);
    noSources_->setVisible(sources.isEmpty());

    QStringList people;
    for (const auto &participant : context->participants)
        people << participant.name + QStringLiteral(" · ") + participant.role;
    // People are keyed by position because two may share a name and role. Three people get the
    // keys "0", "1" and "2", and a changed order only rewrites the label texts.
    keys.clear();
    for (int i = 0; i < people.size(); ++i)
        keys << QString::number(i);
    people_->sync<WorkLabel>(
        keys,
        [&](int i) {
            return (new WorkLabel(people[i], 12, QFont::Normal, WorkColor::body))->wrapping();
        },
        [&](WorkLabel *label, int i) { label->setFullText(people[i]); });
    noPeople_->setVisible(people.isEmpty());

    conversation_->setSource(context->workspace.id, parts_.store.lastUpdated());
}

} // namespace overbrow
