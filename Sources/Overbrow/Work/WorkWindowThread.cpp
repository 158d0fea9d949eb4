/*
 * Builds the page of one piece of work: a header, a scrolling centre and a bar at the foot. Sample
 * threads take their conversation and composer from the window's services, while live threads show
 * what the store's context recorded, above a footer without text entry. The menu entries and most
 * buttons only set state on WorkUI, and the window reacts to its signals. The handoff flag of the
 * sample decides between the research and implementation steps, and with that the header, menu,
 * draft and scroll area in use.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace overbrow {

QWidget *workDivider(Qt::Orientation orientation);

namespace {

// Compares the id alone, which a live item could share. The header and the menu therefore test for
// sample mode as well, and composer() is called only from the sample branch of thread().
bool isRestore(const WorkItem &item) {
    return item.id == QLatin1String("restore");
}

} // namespace

// The subject goes first: a change of sheet leads to presentSheet(), which reads the subject to
// build the dialog. The other way round, the dialog could open about the previous item.
void WorkWindowView::openDialog(const WorkItem &item, WorkSheet sheet) {
    ui_.setSubjectID(item.id);
    ui_.setSheet(sheet);
}

// Returns a new page without a parent on each call. Only the scroll area may be carried over from
// the page before.
QWidget *WorkWindowView::thread(const WorkItem &item, const WorkBoard &b) {
    auto *page = new QWidget;
    auto *column = WorkLayout::column(page, 0);
    auto *header = threadHeader(item, b);
    header->setContentsMargins(24, 30, 24, 14);
    column->addWidget(header);
    column->addWidget(workDivider(Qt::Horizontal));

    const bool implementation = ui_.isSample() && ui_.sampleHandoff();
    // Names the thread and its step, for example "thread|restore|true" after the handoff and
    // "thread|restore|false" before it. Live threads always end in "false".
    const QString key = QStringLiteral("thread|") + item.id + QLatin1Char('|') +
                        (implementation ? QStringLiteral("true") : QStringLiteral("false"));
    auto *content = new QWidget;
    auto *body = WorkLayout::column(content, 10, QMargins(27, 18, 27, 18));
    body->setAlignment(Qt::AlignTop);
    if (ui_.isSample()) {
        // The service may be unset or may return null; the centre then stays empty and the rest of
        // the page is still built.
        if (services_.makeSampleConversation) {
            if (QWidget *sample = services_.makeSampleConversation(item.id, [this](WorkReading r) {
                    // The reading is stored first because presentReading() returns at once when
                    // there is none.
                    reading_ = r;
                    presentReading();
                }))
                body->addWidget(sample);
        }
    } else {
        body->addWidget(records(item));
    }
    // Keeps the scroll area for a rebuild of the same thread and step. The key alone is not
    // enough: the widget may have been deleted with its old page, and then the pointer is null and
    // a new one is made.
    WorkSubjectScroll *scroll = (centreScrollKey_ == key && centreScroll_)
                                    ? centreScroll_.data()
                                    : new WorkSubjectScroll(ui_);
    body->addStretch(1);
    scroll->setContent(content);
    centreScroll_ = scroll;
    centreScrollKey_ = key;
    // Adding a reused scroll area moves it out of its former page, so it no longer goes when that
    // page is deleted.
    column->addWidget(scroll, 1);
    if (ui_.isSample()) {
        // composer() can return null, in which case the page ends with the scroll area.
        if (QWidget *c = composer(item))
            column->addWidget(c);
    } else {
        column->addWidget(liveFooter(item));
    }
    return page;
}

// The outer margins are left to thread(), which sets them on the returned widget.
QWidget *WorkWindowView::threadHeader(const WorkItem &item, const WorkBoard &b) {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setSpacing(10);
    row->addWidget(new WorkAvatar(item.title, 34));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = (new WorkLabel(item.title, 13, QFont::Bold, WorkColor::ink))->elided();
    title->setObjectName(QStringLiteral("workThreadTitle"));
    texts->addWidget(title);
    QString status = item.statusText;
    // The restore thread of the sample names its step in place of its recorded status, so the
    // subtitle ends in "Research" before the handoff and "Implementation" after it. Other items
    // keep their own status text.
    if (ui_.isSample() && isRestore(item))
        status =
            ui_.sampleHandoff() ? QStringLiteral("Implementation") : QStringLiteral("Research");
    auto *subtitle = (new WorkLabel(b.workspaceName + QStringLiteral("  /  ") + status, 11,
                                    QFont::Normal, WorkColor::faint))
                         ->elided();
    subtitle->setObjectName(QStringLiteral("workThreadSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    if (ui_.isSample() && isRestore(item) && ui_.sampleHandoff()) {
        auto *editor =
            new WorkButton(QStringLiteral("Open in editor ↗"), WorkButtonStyle::Kind::plain);
        editor->setObjectName(QStringLiteral("workOpenInEditor"));
        connect(editor, &QAbstractButton::clicked, this, [this] { openInEditor(); });
        row->addWidget(editor);
    }
    auto *menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("workThreadMenu"));
    menuButton->setText(QStringLiteral("•••"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAccessibleName(QStringLiteral("Thread options"));
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }"
                                             "QToolButton::menu-indicator { image: none; }")
                                  .arg(WorkColor::muted.current().name()));
    // Filled now and not when it opens, so its entries fit the step at the time the header was
    // built.
    auto *menu = new QMenu(menuButton);
    fillThreadMenu(menu, item);
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    return header;
}

// A live item gets "Change status…" and "Add context…". The restore thread of the sample gets two
// entries for its current step, then the session status and "Add context…"; other sample threads
// get only the last. Actions copy the item, as they run after the reference has ended.
void WorkWindowView::fillThreadMenu(QMenu *menu, const WorkItem &item) {
    const bool sample = ui_.isSample();
    const bool restore = sample && isRestore(item);
    const bool handoff = ui_.sampleHandoff();
    if (restore && handoff) {
        menu->addAction(QStringLiteral("Back to the research thread"), this,
                        [this] { ui_.setSampleHandoff(false); });
        menu->addAction(QStringLiteral("Review result…"), this,
                        [this, item] { openDialog(item, WorkSheet::review); });
    }
    // Changing the step also resets the window's dismissal flag, so the ready toast can show again
    // after each handoff.
    if (restore && !handoff) {
        menu->addAction(QStringLiteral("Review handoff →"), this,
                        [this] { ui_.setSampleHandoff(true); });
        menu->addAction(QStringLiteral("Decide the approach…"), this,
                        [this, item] { openDialog(item, WorkSheet::decide); });
    }
    if (restore)
        menu->addAction(QStringLiteral("Session status…"), this,
                        [this, item] { openDialog(item, WorkSheet::sessionState); });
    if (!sample)
        menu->addAction(QStringLiteral("Change status…"), this,
                        [this, item] { openDialog(item, WorkSheet::review); });
    menu->addAction(QStringLiteral("Add context…"), this,
                    [this, item] { openDialog(item, WorkSheet::addContext); });
}

// Without a repository folder there is nothing to open, so the user is taken to the general
// settings instead.
void WorkWindowView::openInEditor() {
    const auto folder = WorkOpener::repository(UserDefaults::standard());
    if (!folder) {
        openSettingsOn(QStringLiteral("general"));
        return;
    }
    // An empty result means that no problem was reported. Otherwise the text becomes the notice,
    // which syncToast() shows.
    if (const auto problem = WorkOpener::open(*folder, UserDefaults::standard()))
        ui_.setNotice(*problem);
}

// Stacks cards from the store's context. Until there is a context, the banner stands alone.
QWidget *WorkWindowView::records(const WorkItem &item) {
    auto *holder = new QWidget;
    auto *column = WorkLayout::column(holder, 10);
    column->addWidget(new WorkBanner(QStringLiteral(
        "Replies aren’t available here yet. This view shows what the workspace recorded.")));
    const auto &context = store_.context();
    if (!context)
        return holder;
    // Only the card for the open item depends on the thread; everything below it belongs to the
    // workspace. An item that is not among the open tasks simply gets no card.
    for (const auto &task : context->openTasks) {
        if (task.id == item.id) {
            column->addWidget(recordCard(QStringLiteral("Task · ") + item.statusText, task));
            break;
        }
    }
    auto *recorded = new WorkLabel(QStringLiteral("Recorded in this workspace"), 11, QFont::Bold,
                                   WorkColor::faint);
    recorded->setContentsMargins(0, 8, 0, 0);
    column->addWidget(recorded);
    if (context->goal)
        column->addWidget(recordCard(QStringLiteral("Goal"), *context->goal));
    addDecisionCards(column, *context);
    for (const auto &finding : context->findings)
        column->addWidget(recordCard(QStringLiteral("◇  Finding"), finding));
    for (const auto &artifact : context->artifacts)
        column->addWidget(recordCard(QStringLiteral("▤  Source"), artifact));
    if (QWidget *banner = truncation(*context))
        column->addWidget(banner);
    // Used without a null check, unlike the truncation banner, so conversation() must return a
    // widget even when it has little to show.
    QWidget *section = conversation(*context);
    section->setContentsMargins(0, 14, 0, 0);
    column->addWidget(section);
    return holder;
}

QWidget *WorkWindowView::liveFooter(const WorkItem &item) {
    auto *footer = new QWidget;
    auto *column = WorkLayout::column(footer, 0);
    column->addWidget(workDivider(Qt::Horizontal));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    QString text = QStringLiteral("Sending messages isn’t available in this app yet.");
    // The time is added only when there is one; otherwise the sentence stands alone.
    if (const auto updated = WorkCopy::updated(store_.lastUpdated()))
        text += QStringLiteral("  ") + *updated;
    auto *label = (new WorkLabel(text, 11, QFont::Normal, WorkColor::faint))->wrapping();
    label->setObjectName(QStringLiteral("workThreadFooterText"));
    row->addWidget(label, 1, Qt::AlignVCenter);
    auto *add = new WorkButton(QStringLiteral("Add context"), WorkButtonStyle::Kind::plain);
    connect(add, &QAbstractButton::clicked, this,
            [this, item] { openDialog(item, WorkSheet::addContext); });
    row->addWidget(add);
    // The click changes no status itself. It opens the same review sheet as "Change status…" in
    // the menu.
    auto *done = new WorkButton(QStringLiteral("Mark done…"), WorkButtonStyle::Kind::dark);
    connect(done, &QAbstractButton::clicked, this,
            [this, item] { openDialog(item, WorkSheet::review); });
    row->addWidget(done);
    column->addLayout(row);
    return footer;
}

// Returns null when there is no composer service or the service gives none, which the caller has
// to allow for.
QWidget *WorkWindowView::composer(const WorkItem &item) {
    if (!services_.makeComposer)
        return nullptr;
    const bool implementation = isRestore(item) && ui_.sampleHandoff();
    // Each step keeps its own draft: "restore|Research" and "restore|Implementation" are separate
    // entries. Threads without a handoff always use "Research".
    const QString key =
        item.id + QLatin1Char('|') +
        (implementation ? QStringLiteral("Implementation") : QStringLiteral("Research"));
    const QString placeholder = implementation ? QStringLiteral("Ask about the result…")
                                               : QStringLiteral("Ask a question or add context…");
    // The callbacks in order read the draft, store it, add context and send. Drafts live in the
    // window and not in the composer, so typed text survives a rebuild of the page; a key without
    // an entry reads as an empty string. Sending only reports that nothing was sent.
    QWidget *c = services_.makeComposer(
        placeholder, [this, key] { return drafts_.value(key); },
        [this, key](const QString &text) { drafts_.insert(key, text); },
        [this, item] { openDialog(item, WorkSheet::addContext); },
        [this] { ui_.sampleOnly(QStringLiteral("your message was not sent.")); });
    if (c != nullptr)
        c->setProperty("workDraftKey", key);
    return c;
}

} // namespace overbrow
