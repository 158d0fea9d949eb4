/*
 * Builds the window's two list pages, the attention list and the list of all work, as new widget
 * trees from the board, the store and the shared WorkUI. Each page is a content column with a
 * header, passed to listColumn() together with a footer. Sample mode takes its rows from the board
 * alone, while live mode also reads the store's context and shows a blank when there is none. Rows
 * do not open anything themselves: they set the subject, then the sheet or route, on WorkUI.
 * Highlights are worked out at build time, so a changed subject shows only after a rebuild or a
 * separate update.
 */
#include "Overbrow/Work/WorkAttentionRow.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSymbol.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

QWidget *workDivider(Qt::Orientation orientation);

namespace {

QWidget *noticeText(const QString &text) {
    return (new WorkLabel(text, 12, QFont::Normal, WorkColor::muted))->wrapping();
}

// Wraps the child in a holder that adds space above it, so a single entry can stand further from
// its predecessor than the column's spacing. The holder takes ownership of the child.
QWidget *padded(QWidget *child, int top) {
    auto *holder = new QWidget;
    auto *layout = WorkLayout::column(holder, 0, QMargins(0, top, 0, 0));
    layout->addWidget(child);
    return holder;
}

QWidget *noWorkspaceBlank() {
    return new WorkBlank(QStringLiteral("✦"), QStringLiteral("No workspace yet"),
                         QStringLiteral("Create one from the menu at the bottom left."));
}

} // namespace

QWidget *WorkWindowView::listHeader(const QString &title) {
    auto *label = new WorkLabel(title, 22, QFont::DemiBold, WorkColor::ink);
    label->setObjectName(QStringLiteral("workListHeader"));
    label->setContentsMargins(0, 34, 0, 8);
    label->setAccessibleName(title);
    return label;
}

QWidget *WorkWindowView::listFooter(int count) {
    // In live mode without a workspace there is nothing to count or add to, so the result is null
    // and listColumn() is given no footer.
    if (!ui_.isSample() && !store_.context())
        return nullptr;
    auto *footer = new QWidget;
    auto *column = WorkLayout::column(footer, 0);
    column->addWidget(workDivider(Qt::Horizontal));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(24, 12, 24, 12);
    bar->setSpacing(10);
    // Only a count of exactly 1 takes the singular: 0 gives "0 items", 1 gives "1 item". In live
    // mode the update time follows after a dot, if there is one to show.
    QStringList parts{QString::number(count) +
                      (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))};
    if (!ui_.isSample()) {
        if (const auto updated = WorkCopy::updated(store_.lastUpdated()))
            parts << *updated;
    }
    auto *summary =
        new WorkLabel(parts.join(QStringLiteral("  ·  ")), 11, QFont::Normal, WorkColor::faint);
    summary->setObjectName(QStringLiteral("workListSummary"));
    bar->addWidget(summary);
    bar->addStretch(1);
    auto *button = new WorkButton(ui_.isSample() ? QStringLiteral("＋  New work")
                                                 : QStringLiteral("＋  New task"),
                                  WorkButtonStyle::Kind::dark);
    button->setObjectName(QStringLiteral("workNewWork"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // A subject left from an earlier click is cleared first, so the sheet for new work does
        // not open with an unrelated record selected.
        ui_.setSubjectID(std::nullopt);
        ui_.setSheet(WorkSheet::newWork);
    });
    bar->addWidget(button);
    column->addLayout(bar);
    return footer;
}

QWidget *WorkWindowView::needsYouList(const WorkBoard &b) {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 9, QMargins(28, 0, 28, 28));
    column->setAlignment(Qt::AlignTop);
    column->addWidget(listHeader(QStringLiteral("Needs you")));
    const auto &context = store_.context();
    // This test also guards the live branch below, which dereferences the context. Sample mode
    // passes without a context because its rows need only the board.
    if (!ui_.isSample() && !context) {
        column->addWidget(noWorkspaceBlank());
    } else {
        if (!b.attentionComplete)
            column->addWidget(new WorkBanner(QStringLiteral(
                "This list may be incomplete because some results were truncated.")));
        // The all-clear appears only when the list is known to be complete. An empty but truncated
        // list shows just the banner above, since something may still be waiting.
        if (b.attention.isEmpty() && b.attentionComplete)
            column->addWidget(new WorkBlank(QStringLiteral("✓"),
                                            QStringLiteral("Nothing needs you"),
                                            QStringLiteral("Your work is carrying on.")));
        const auto &subject = ui_.subjectID();
        if (ui_.isSample()) {
            for (const auto &entry : b.attention) {
                const QString id = entry.id;
                auto *row = new WorkAttentionRow(entry.title, entry.question,
                                                 QStringLiteral("Review the question  →"),
                                                 subject && *subject == id, [this, id] {
                                                     ui_.setSubjectID(id);
                                                     ui_.setSheet(WorkSheet::decide);
                                                 });
                row->setIdentity(id);
                column->addWidget(row);
            }
        } else {
            for (const auto &entry : context->needsYou) {
                // An entry can point at another record, so the click acts on the resolved target's
                // id, while the row's identity and highlight use the entry's own id.
                const auto target = WorkAttentionTarget::resolve(entry, *context);
                // Stays unset, with an empty run, for a target that is neither a decision nor a
                // thread; such a row is given no action text and nothing to call.
                std::optional<QString> action;
                std::function<void()> run;
                const QString targetID = target.id;
                if (target.kind == WorkAttentionTarget::Kind::decide) {
                    action = QStringLiteral("Review the question  →");
                    run = [this, targetID] {
                        ui_.setSubjectID(targetID);
                        ui_.setSheet(WorkSheet::decide);
                    };
                } else if (target.kind == WorkAttentionTarget::Kind::thread) {
                    action = QStringLiteral("Open the task  →");
                    run = [this, targetID] {
                        // Here the task becomes the subject before the route changes, whereas a
                        // row in the list of all work clears the subject on its way to the thread.
                        ui_.setSubjectID(targetID);
                        ui_.setRoute(WorkRoute::thread(targetID));
                    };
                }
                auto *row =
                    new WorkAttentionRow(entry.summary, WorkBoardText::question(entry.reason),
                                         action, subject && *subject == entry.id, run);
                row->setIdentity(entry.id);
                column->addWidget(row);
            }
        }
    }
    // Extra height goes below the content, so blanks in a list keep their own height.
    column->addStretch(1);
    return listColumn(QStringLiteral("needsYou"), content,
                      listFooter(static_cast<int>(b.attention.size())));
}

QWidget *WorkWindowView::allWorkList(const WorkBoard &b) {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 2, QMargins(28, 0, 28, 28));
    column->setAlignment(Qt::AlignTop);
    column->addWidget(listHeader(QStringLiteral("All work")));
    // Sample mode puts the rows straight into the column; live mode wraps the same kind of rows in
    // the overview, which adds the recorded sections below them.
    if (ui_.isSample())
        addWorkRows(column, b);
    else
        column->addWidget(overview(b));
    column->addStretch(1);
    return listColumn(QStringLiteral("allWork"), content,
                      listFooter(static_cast<int>(b.items.size())));
}

// Adds one row for each board item, in board order, to the layout it is given. Both the sample
// list and the live overview use it, so a change here affects both.
void WorkWindowView::addWorkRows(QBoxLayout *layout, const WorkBoard &b) {
    const auto &subject = ui_.subjectID();
    for (const auto &item : b.items) {
        // Copied for the click handler, because the board is only borrowed for the duration of the
        // build.
        const QString id = item.id;
        auto *row = new WorkRow(item, [this, id] {
            ui_.setSubjectID(std::nullopt);
            ui_.setRoute(WorkRoute::thread(id));
        });
        row->setHighlighted(subject && *subject == id);
        layout->addWidget(row);
    }
}

// Builds the live page from top to bottom: workspace name, truncation banner, task rows, then the
// labelled sections and the conversation. Sections other than the goal keep their label when empty
// and say so in a line of text, so a reader can tell "none recorded" from "not shown".
QWidget *WorkWindowView::overview(const WorkBoard &b) {
    const auto &context = store_.context();
    if (!context)
        return noWorkspaceBlank();
    auto *page = new QWidget;
    auto *outer = WorkLayout::column(page, 2);
    outer->addWidget(new WorkLabel(context->workspace.name, 12, QFont::Normal, WorkColor::muted));
    if (QWidget *banner = truncation(*context))
        outer->addWidget(banner);
    auto *rows = new QWidget;
    auto *rowsLayout = WorkLayout::column(rows, 2, QMargins(0, 4, 0, 0));
    addWorkRows(rowsLayout, b);
    outer->addWidget(rows);

    auto *sectionsHolder = new QWidget;
    auto *sections = WorkLayout::column(sectionsHolder, 8);
    // Captures by reference, which is fine only because the lambda is used within this call and
    // never stored.
    const auto label = [&](const QString &text) {
        sections->addWidget(padded(new WorkSectionLabel(text), 14));
    };
    if (b.items.isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No open tasks.")));
    if (context->goal) {
        label(QStringLiteral("Goal"));
        sections->addWidget(recordCard(QStringLiteral("Goal"), *context->goal));
    }
    label(QStringLiteral("Agent sessions"));
    // An error takes the place of the "none reported" line, because an empty list after a failure
    // proves nothing. Sessions the store still holds are listed below the error all the same.
    if (const auto &error = store_.sessionsError())
        sections->addWidget(noticeText(TarnwickViewerCopy::sessionNotice(*error)));
    else if (store_.agentSessions().isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No agent sessions reported.")));
    // Sorts a copy, so the store's own list keeps its order. The sort is stable: sessions that
    // listOrder ranks as equal stay in the order the store gave them.
    QList<TarnwickAgentSession> sessions = store_.agentSessions();
    std::stable_sort(sessions.begin(), sessions.end(), &TarnwickAgentSession::listOrder);
    for (const auto &session : sessions)
        sections->addWidget(sessionRow(session));
    if (store_.sessionsTruncated())
        sections->addWidget(noticeText(QStringLiteral("More sessions may be available.")));
    label(QStringLiteral("Decisions"));
    // The line appears only if both kinds are missing; one accepted decision is enough to suppress
    // it.
    if (context->proposedDecisions.isEmpty() && context->acceptedDecisions.isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No decisions recorded.")));
    addDecisionCards(sections, *context);
    label(QStringLiteral("Findings"));
    if (context->findings.isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No findings recorded.")));
    for (const auto &finding : context->findings)
        sections->addWidget(recordCard(QStringLiteral("◇  Finding"), finding));
    label(QStringLiteral("Sources"));
    if (context->artifacts.isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No sources recorded.")));
    for (const auto &artifact : context->artifacts)
        sections->addWidget(recordCard(QStringLiteral("▤  Source"), artifact));
    label(QStringLiteral("People and agents"));
    if (context->participants.isEmpty())
        sections->addWidget(noticeText(QStringLiteral("No participants returned.")));
    for (const auto &participant : context->participants)
        sections->addWidget(
            (new WorkLabel(participant.name + QStringLiteral(" · ") + participant.role, 12,
                           QFont::Normal, WorkColor::body))
                ->wrapping());
    sections->addWidget(padded(conversation(*context), 14));
    outer->addWidget(sectionsHolder);
    return page;
}

// Makes a card without a click action. Indexing cardMemory_ by record id creates the entry on
// first use, and the card receives its address, so the entry must stay in place for as long as the
// card uses it. A later card for the same record gets the same entry.
QWidget *WorkWindowView::recordCard(const QString &kind, const TarnwickRecord &record) {
    const auto &subject = ui_.subjectID();
    return new WorkRecordCard(kind, record, subject && *subject == record.id, {},
                              &cardMemory_[record.id]);
}

void WorkWindowView::addDecisionCards(QBoxLayout *layout, const TarnwickWorkspaceContext &context) {
    const auto &subject = ui_.subjectID();
    for (const auto &decision : context.proposedDecisions) {
        const QString id = decision.id;
        // Proposed decisions are built here rather than through recordCard() because they need an
        // action that opens the decide sheet. They come before the accepted ones.
        layout->addWidget(new WorkRecordCard(
            QStringLiteral("◇  Decision · Proposed"), decision, subject && *subject == id,
            [this, id] {
                ui_.setSubjectID(id);
                ui_.setSheet(WorkSheet::decide);
            },
            &cardMemory_[id]));
    }
    for (const auto &decision : context.acceptedDecisions)
        layout->addWidget(recordCard(QStringLiteral("◇  Decision · Accepted"), decision));
}

QWidget *WorkWindowView::truncation(const TarnwickWorkspaceContext &context) {
    // Null means that nothing was cut off, so the caller has to test the result before adding it.
    // Sections "findings" and "artifacts" would give "Some results are truncated: findings,
    // artifacts."
    if (context.truncatedSections.isEmpty())
        return nullptr;
    return new WorkBanner(QStringLiteral("Some results are truncated: ") +
                          context.truncatedSections.join(QStringLiteral(", ")) + QLatin1Char('.'));
}

QWidget *WorkWindowView::sessionRow(const TarnwickAgentSession &session) {
    auto *row = new WorkFrame(WorkColor::card, WorkColor::line, 9);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    // The title takes the spare width and is elided when space runs short, which leaves room for
    // the status and the chevron.
    layout->addWidget(
        (new WorkLabel(session.listTitle(), 12, QFont::DemiBold, WorkColor::ink))->elided(), 1);
    layout->addSpacing(8);
    // One reading of the clock serves both the state and the age, so the two parts of the status
    // describe the same moment. The text is not refreshed afterwards. Without an elapsed time the
    // "started" part is left out.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString status = session.displayedState(now);
    if (const auto seconds = TarnwickAgentSession::elapsed(session.startedAt, now))
        status += QStringLiteral(" · started ") + TarnwickAgentSession::ageLabel(*seconds) +
                  QStringLiteral(" ago");
    layout->addWidget(new WorkLabel(status, 11, QFont::Normal, WorkColor::muted));
    layout->addWidget(workSymbol(QStringLiteral("chevron.right"), 10, WorkColor::faint));
    const auto &subject = ui_.subjectID();
    row->setHighlighted(subject && *subject == session.id);
    row->setIdentity(session.id);
    row->setCursor(Qt::PointingHandCursor);
    const QString id = session.id;
    connect(row, &WorkFrame::clicked, this, [this, id] {
        ui_.setSubjectID(id);
        ui_.setSheet(WorkSheet::sessionState);
    });
    return row;
}

QWidget *WorkWindowView::conversation(const TarnwickWorkspaceContext &context) {
    // Records that a conversation section has been made, so call this only when the returned
    // widget really goes into a page.
    conversationBuilt_ = true;
    return new WorkConversationSection(*messages_, *loader_, context.workspace.id,
                                       store_.lastUpdated());
}

} // namespace overbrow
