#include "Overbrow/Work/WorkCentreView.h"

#include "Overbrow/Work/WorkAllWorkPage.h"
#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkNeedsYouPage.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkThreadPage.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// A page that is only a blank: a state of the connection, or the invitation to choose work.
class BlankPage : public WorkCentrePage {
public:
    explicit BlankPage(WorkBlank *blank) {
        auto *layout = WorkLayout::column(this, 0);
        layout->addWidget(blank);
    }
    void sync(const WorkBoard &) override {}
};

// Where the focus lands in a new page: its scrolled content, which reads as the page's title
// and which the arrow keys scroll, else its first control.
QWidget *focusTarget(QWidget *page) {
    if (auto *scroll = page->findChild<WorkSubjectScroll *>())
        return scroll;
    for (auto *widget : page->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(page))
            return widget;
    }
    return nullptr;
}

} // namespace

WorkCentreView::WorkCentreView(WorkWindowParts &parts, QWidget *parent)
    : QWidget(parent), parts_(parts), pending_(this, [this] { apply(); }) {
    WorkLayout::column(this, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const auto later = [this] { pending_.request(); };
    for (auto signal :
         {&TarnwickViewerStore::workspacesChanged, &TarnwickViewerStore::selectedWorkspaceIDChanged,
          &TarnwickViewerStore::contextChanged, &TarnwickViewerStore::isLoadingChanged,
          &TarnwickViewerStore::errorMessageChanged, &TarnwickViewerStore::lastUpdatedChanged,
          &TarnwickViewerStore::agentSessionsChanged,
          &TarnwickViewerStore::sessionsTruncatedChanged,
          &TarnwickViewerStore::sessionsErrorChanged})
        connect(&parts_.store, signal, this, later);
    for (auto signal :
         {&WorkUI::routeChanged, &WorkUI::subjectIDChanged, &WorkUI::sampleHandoffChanged})
        connect(&parts_.ui, signal, this, later);
    sync();
}

WorkCentreView::Wanted WorkCentreView::wanted(const WorkBoard &b) {
    const auto blank = [](QString key, auto... texts) -> Wanted {
        return {std::move(key), [texts...] { return new BlankPage(new WorkBlank(texts...)); }};
    };
    const auto choose = [&] {
        return blank(QStringLiteral("choose"), QStringLiteral("✦"),
                     QStringLiteral("Choose a piece of work"),
                     QStringLiteral("Its conversation, decisions and evidence appear here."));
    };
    switch (b.phase.kind) {
    case WorkPhase::Kind::connecting:
        return blank(QStringLiteral("connecting"), QStringLiteral("◌"),
                     QStringLiteral("Connecting to Tarnwick…"),
                     QStringLiteral("Your work will appear here."));
    case WorkPhase::Kind::unreachable: {
        const bool limit =
            TarnwickViewerCopy::display(b.phase.message).startsWith(QStringLiteral("Today's "));
        const QString title = limit ? QStringLiteral("Daily limit reached")
                                    : QStringLiteral("Tarnwick isn’t reachable");
        const QString text = b.unreachableText();
        const auto refresh = parts_.refresh;
        return {QStringLiteral("unreachable|") + title + QLatin1Char('|') + text, [=] {
                    return new BlankPage(new WorkBlank(QStringLiteral("⌁"), title, text,
                                                       QStringLiteral("Try again"), refresh));
                }};
    }
    case WorkPhase::Kind::noWork:
    case WorkPhase::Kind::loaded:
        break;
    }
    WorkWindowParts &parts = parts_;
    const WorkRoute &route = parts_.ui.route();
    switch (route.kind()) {
    case WorkRoute::Kind::needsYou:
        return {QStringLiteral("needsYou"), [&parts] { return new WorkNeedsYouPage(parts); }};
    case WorkRoute::Kind::allWork:
        if (parts_.untouched() && !b.items.isEmpty())
            return choose();
        return {QStringLiteral("allWork"), [&parts] { return new WorkAllWorkPage(parts); }};
    case WorkRoute::Kind::thread:
        if (const auto item = parts_.selectedItem()) {
            const bool implementation = parts_.ui.isSample() && parts_.ui.sampleHandoff();
            const WorkItem shown = *item;
            return {QStringLiteral("thread|") + item->id + QLatin1Char('|') +
                        (implementation ? QStringLiteral("true") : QStringLiteral("false")),
                    [&parts, shown] { return new WorkThreadPage(parts, shown); }};
        }
        return choose();
    }
    return choose();
}

void WorkCentreView::apply() {
    const WorkBoard b = parts_.board();
    Wanted next = wanted(b);
    QPointer<WorkCentrePage> old;
    bool focusWasInOld = false;
    Qt::FocusReason reason = Qt::OtherFocusReason;
    if (!page_ || next.key != key_) {
        old = page_;
        QWidget *focused = QApplication::focusWidget();
        focusWasInOld = old && focused != nullptr && old->isAncestorOf(focused);
        reason = WorkFocusMark::lastReason();
        // The old page's conversation goes with it, and the next page's loads afresh when it
        // shows.
        parts_.loader.sectionGone();
        page_ = next.make();
        key_ = next.key;
        layout()->addWidget(page_);
    }
    page_->sync(b);
    if (old) {
        // A control of the old page that the user pressed to get here had the focus: it moves
        // into the new page, the way it came, rather than to wherever the focus chain would
        // put it once the old page hides.
        if (focusWasInOld && isVisible()) {
            page_->show();
            if (QWidget *target = focusTarget(page_))
                target->setFocus(reason);
        }
        // The old page leaves the layout at once and goes on the next turn of the loop: its own
        // signal handlers may still be running.
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (!page_->showsConversation())
        parts_.loader.sectionGone();
    workScheduleFocusOrder(this);
}

} // namespace overbrow
