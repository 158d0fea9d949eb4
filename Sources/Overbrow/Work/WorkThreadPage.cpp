/*
 * Builds the page of one thread: a header with a menu, a scrolling body and a foot. The mode
 * decides what fills them: sample mode takes its conversation and composer from optional
 * factories, live mode shows records and a footer. The constructor leaves the subtitle and the
 * footer text empty, so sync has to be called with a board to complete the page; later calls
 * refresh the same widgets. Actions that need a dialog go through open, which sets the subject and
 * the sheet in the shared WorkUI.
 */
#include "Overbrow/Work/WorkThreadPage.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkThreadRecords.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Looks at the id alone; whether the page is in sample mode is a separate test for the caller.
bool isRestore(const WorkItem &item) {
    return item.id == QLatin1String("restore");
}

// The "•••" button of the thread's options, in the muted colour of the appearance.
class ThreadMenuButton : public WorkMenuButton {
public:
    ThreadMenuButton() {
        setObjectName(QStringLiteral("workThreadMenu"));
        setText(QStringLiteral("•••"));
        setAccessibleName(QStringLiteral("Thread options"));
        applyStyle();
    }

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            applyStyle();
        WorkMenuButton::changeEvent(event);
    }

private:
    void applyStyle() {
        const QString muted = WorkColor::muted.current().name();
        // Setting a style sheet can send this button another change event. The colour is stored
        // before that call, so a nested call finds it equal and stops here.
        if (muted == styledColor_)
            return;
        styledColor_ = muted;
        setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; }"
                                     "QToolButton::menu-indicator { image: none; }")
                          .arg(muted));
    }

    QString styledColor_;
};

} // namespace

WorkThreadPage::WorkThreadPage(WorkWindowParts &parts, const WorkItem &item, QWidget *parent)
    : WorkCentrePage(parent), parts_(parts), item_(item) {
    auto *column = WorkLayout::column(this, 0);
    // Relies on item_ being set already, because header calls fillMenu, which reads item_ and not
    // the argument.
    QWidget *top = header(item);
    top->setContentsMargins(24, 30, 24, 14);
    column->addWidget(top);
    column->addWidget(new WorkDivider(Qt::Horizontal));

    auto *content = new QWidget;
    auto *body = WorkLayout::column(content, 10, QMargins(27, 18, 27, 18));
    body->setAlignment(Qt::AlignTop);
    if (parts_.ui.isSample()) {
        // Both the factory and the widget it returns may be missing; the body then stays empty.
        if (parts_.services.makeSampleConversation) {
            if (QWidget *sample = parts_.services.makeSampleConversation(
                    item.id, [this](WorkReading reading) { parts_.read(reading); }))
                body->addWidget(sample);
        }
    } else {
        // Only live pages create records_, so sync and showsConversation test it for null.
        records_ = new WorkThreadRecords(parts_);
        body->addWidget(records_);
    }
    body->addStretch(1);
    scroll_ = new WorkSubjectScroll(parts_.ui);
    scroll_->setAccessibleName(item.title);
    auto *scroll = scroll_;
    scroll->setContent(content);
    column->addWidget(scroll, 1);
    if (parts_.ui.isSample()) {
        if (QWidget *c = composer())
            column->addWidget(c);
    } else {
        column->addWidget(liveFooter());
    }
}

QString WorkThreadPage::subtitle(const WorkItem &item, const QString &workspaceName) const {
    QString status = item.statusText;
    // The sample's restore thread names its stage in place of its status, as in "Garden  /
    // Research" before the handoff.
    if (parts_.ui.isSample() && isRestore(item))
        status = parts_.ui.sampleHandoff() ? QStringLiteral("Implementation")
                                           : QStringLiteral("Research");
    return workspaceName + QStringLiteral("  /  ") + status;
}

QWidget *WorkThreadPage::header(const WorkItem &item) {
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setSpacing(10);
    avatar_ = new WorkAvatar(item.title, 34);
    row->addWidget(avatar_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = (new WorkLabel(item.title, 13, QFont::Bold, WorkColor::ink))->elided();
    title_->setObjectName(QStringLiteral("workThreadTitle"));
    WorkAccessibility::markHeading(title_);
    texts->addWidget(title_);
    subtitle_ = (new WorkLabel(QString(), 11, QFont::Normal, WorkColor::faint))->elided();
    subtitle_->setObjectName(QStringLiteral("workThreadSubtitle"));
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    // The handoff state is read once, while the page is built, here as in fillMenu and composer.
    // sync refreshes only the subtitle for it, so the button, the menu and the composer follow a
    // change only on a newly built page.
    if (parts_.ui.isSample() && isRestore(item) && parts_.ui.sampleHandoff()) {
        auto *editor =
            new WorkButton(QStringLiteral("Open in editor ↗"), WorkButtonStyle::Kind::plain);
        editor->setObjectName(QStringLiteral("workOpenInEditor"));
        connect(editor, &QAbstractButton::clicked, this, [this] { openInEditor(); });
        row->addWidget(editor);
    }
    auto *menuButton = new ThreadMenuButton;
    // The button is the menu's parent because setMenu does not take ownership; this way the menu
    // is deleted with the button.
    auto *menu = new QMenu(menuButton);
    menu->setAccessibleName(QStringLiteral("Thread options"));
    fillMenu(menu);
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    return header;
}

void WorkThreadPage::fillMenu(QMenu *menu) {
    WorkUI &ui = parts_.ui;
    const bool sample = ui.isSample();
    // Includes the sample test, so the entries that depend on it do not appear for live work that
    // has the same id.
    const bool restore = sample && isRestore(item_);
    const bool handoff = ui.sampleHandoff();
    if (restore && handoff) {
        menu->addAction(QStringLiteral("Back to the research thread"), this,
                        [this] { parts_.ui.setSampleHandoff(false); });
        menu->addAction(QStringLiteral("Review result…"), this,
                        [this] { open(WorkSheet::review); });
    }
    if (restore && !handoff) {
        menu->addAction(QStringLiteral("Review handoff →"), this,
                        [this] { parts_.ui.setSampleHandoff(true); });
        menu->addAction(QStringLiteral("Decide the approach…"), this,
                        [this] { open(WorkSheet::decide); });
    }
    if (restore)
        menu->addAction(QStringLiteral("Session status…"), this,
                        [this] { open(WorkSheet::sessionState); });
    if (!sample)
        menu->addAction(QStringLiteral("Change status…"), this,
                        [this] { open(WorkSheet::review); });
    menu->addAction(QStringLiteral("Add context…"), this, [this] { open(WorkSheet::addContext); });
}

void WorkThreadPage::open(WorkSheet sheet) {
    // The subject goes first, so that whatever reacts to the sheet already finds the item it is
    // about. Both are set in one turn of the event loop: WorkSubjectScroll puts its check off to
    // the next turn, sees the open sheet then and leaves the scroll position alone.
    parts_.ui.setSubjectID(item_.id);
    parts_.ui.setSheet(sheet);
}

void WorkThreadPage::openInEditor() {
    // Without a repository folder there is nothing to open, so the press leads to the settings
    // instead.
    const auto folder = WorkOpener::repository(UserDefaults::standard());
    if (!folder) {
        parts_.openSettingsOn(QStringLiteral("general"));
        return;
    }
    // A returned value is a problem and becomes the notice; without one nothing is shown.
    if (const auto problem = WorkOpener::open(*folder, UserDefaults::standard()))
        parts_.ui.setNotice(*problem);
}

QWidget *WorkThreadPage::liveFooter() {
    auto *footer = new QWidget;
    auto *column = WorkLayout::column(footer, 0);
    column->addWidget(new WorkDivider(Qt::Horizontal));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    footerText_ = (new WorkLabel(QString(), 11, QFont::Normal, WorkColor::faint))->wrapping();
    footerText_->setObjectName(QStringLiteral("workThreadFooterText"));
    row->addWidget(footerText_, 1, Qt::AlignVCenter);
    auto *add = new WorkButton(QStringLiteral("Add context"), WorkButtonStyle::Kind::plain);
    connect(add, &QAbstractButton::clicked, this, [this] { open(WorkSheet::addContext); });
    row->addWidget(add);
    // Changes no status itself: it opens the same review sheet as "Change status…" in the menu.
    auto *done = new WorkButton(QStringLiteral("Mark done…"), WorkButtonStyle::Kind::dark);
    connect(done, &QAbstractButton::clicked, this, [this] { open(WorkSheet::review); });
    row->addWidget(done);
    column->addLayout(row);
    return footer;
}

QWidget *WorkThreadPage::composer() {
    const auto &make = parts_.services.makeComposer;
    if (!make)
        return nullptr;
    const bool implementation = isRestore(item_) && parts_.ui.sampleHandoff();
    // The stage is part of the key, so the two stages keep separate drafts: "restore|Research" and
    // "restore|Implementation".
    const QString key =
        item_.id + QLatin1Char('|') +
        (implementation ? QStringLiteral("Implementation") : QStringLiteral("Research"));
    const QString placeholder = implementation ? QStringLiteral("Ask about the result…")
                                               : QStringLiteral("Ask a question or add context…");
    // The draft callbacks hold a pointer to the shared table and a copy of the key, not the page,
    // so a draft remains after this page is gone. The table has to outlive the composer. A key
    // without a draft reads as an empty text.
    QHash<QString, QString> *drafts = &parts_.drafts;
    QWidget *c = make(
        placeholder, [drafts, key] { return drafts->value(key); },
        [drafts, key](const QString &text) { drafts->insert(key, text); },
        [this] { open(WorkSheet::addContext); },
        [this] { parts_.ui.sampleOnly(QStringLiteral("your message was not sent.")); });
    // The factory may return null, which the constructor takes as having no composer to add.
    if (c != nullptr)
        c->setProperty("workDraftKey", key);
    return c;
}

bool WorkThreadPage::showsConversation() const {
    return records_ != nullptr && records_->showsConversation();
}

void WorkThreadPage::sync(const WorkBoard &b) {
    // When the board does not hold the id, item_ keeps its last known state and the page goes on
    // showing that.
    for (const auto &item : b.items) {
        if (item.id == item_.id)
            item_ = item;
    }
    avatar_->setTitle(item_.title);
    title_->setFullText(item_.title);
    scroll_->setAccessibleName(item_.title);
    subtitle_->setFullText(subtitle(item_, b.workspaceName));
    if (records_ != nullptr)
        records_->sync(item_);
    if (footerText_ != nullptr) {
        QString text = QStringLiteral("Sending messages isn’t available in this app yet.");
        // With a valid time the text ends like "yet.  Updated 14:05"; otherwise the sentence
        // stands alone.
        if (const auto updated = WorkCopy::updated(parts_.store.lastUpdated()))
            text += QStringLiteral("  ") + *updated;
        footerText_->setFullText(text);
    }
}

} // namespace overbrow
