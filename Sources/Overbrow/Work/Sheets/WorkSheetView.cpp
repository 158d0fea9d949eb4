/*
 * Hosts one Work dialog in a window that takes its size and title from its content. The
 * constructor fetches the draft, makeContent picks the content from a factory, the workspace sheet
 * or the live sheet, and fitToContent fixes the size. Later layout requests repeat the fit, so the
 * window follows its content. When the dialog finishes or is destroyed, release tells the drafts
 * once that it has closed.
 */
#include "Overbrow/Work/Sheets/WorkSheetView.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sheets/CreateWorkspaceSheet.h"
#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkUI.h"

#include <QEvent>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Kinds that answer true get the sample factory's content or a live sheet in makeContent. There is
// no default case, so compilers can warn when a new kind isn't placed here.
bool isWorkDialog(WorkSheet sheet) {
    switch (sheet) {
    case WorkSheet::newWork:
    case WorkSheet::decide:
    case WorkSheet::review:
    case WorkSheet::sessionState:
    case WorkSheet::addContext:
        return true;
    case WorkSheet::settings:
    case WorkSheet::newWorkspace:
    case WorkSheet::appUse:
        break;
    }
    return false;
}

} // namespace

// An explicit subject always wins. Otherwise the thread of the current route is used for every
// kind in sample mode, but only for addContext and review outside it; a live decide dialog, for
// one, then gets no subject.
std::optional<QString> WorkSheetView::subject(WorkSheet sheet, const WorkUI &ui) {
    if (ui.subjectID())
        return ui.subjectID();
    if (!ui.isSample() && sheet != WorkSheet::addContext && sheet != WorkSheet::review)
        return std::nullopt;
    return ui.route().threadID();
}

// Must agree with makeContent, which returns nullptr where this says false. For example, decide in
// sample mode without a sample factory is false here and has no content there.
bool WorkSheetView::shows(WorkSheet sheet, bool isSample, const WorkSheetFactories &factories) {
    switch (sheet) {
    case WorkSheet::settings:
        return static_cast<bool>(factories.settings);
    case WorkSheet::appUse:
        return static_cast<bool>(factories.appUse);
    case WorkSheet::newWorkspace:
        return true;
    default:
        return !isSample || static_cast<bool>(factories.sample);
    }
}

WorkSheetView::WorkSheetView(WorkSheet sheet, WorkUI &ui, TarnwickViewerStore &store,
                             TarnwickAgentService *agents, WorkDrafts &drafts, WorkWrites writes,
                             std::optional<QString> subject, WorkSheetFactories factories,
                             QWidget *parent)
    : QDialog(parent), sheet_(sheet), ui_(ui), drafts_(drafts), subject_(std::move(subject)) {
    setObjectName(QStringLiteral("workSheet-") + workSheetName(sheet));
    applyInk();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout mustn't impose size limits of its own, since fitToContent fixes the size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // Fetched for every kind, so the same draft comes back for as long as the dialog shows.
    draft_ = drafts_.draft(sheet_, subject_, ui_.isSample());
    // draft_ must be set before this call, as makeContent dereferences it for the factories and
    // hands it to the live sheet. A null result leaves the dialog empty and unsized.
    content_ = makeContent(store, agents, std::move(writes), factories);
    if (content_)
        layout->addWidget(content_);
    connect(this, &QDialog::finished, this, &WorkSheetView::release);
    fitToContent();
}

// Covers a dialog that is destroyed without having finished; after a normal finish this call does
// nothing.
WorkSheetView::~WorkSheetView() {
    release();
}

QWidget *WorkSheetView::makeContent(TarnwickViewerStore &store, TarnwickAgentService *agents,
                                    WorkWrites writes, const WorkSheetFactories &factories) {
    switch (sheet_) {
    case WorkSheet::settings:
        return factories.settings ? factories.settings(ui_, agents) : nullptr;
    case WorkSheet::appUse:
        return factories.appUse ? factories.appUse(ui_, *draft_) : nullptr;
    case WorkSheet::newWorkspace:
        // In sample mode too: creating a workspace is never simulated.
        return new CreateWorkspaceSheet(store, [this] { reject(); });
    default:
        break;
    }
    if (!isWorkDialog(sheet_))
        return nullptr;
    if (ui_.isSample())
        return factories.sample ? factories.sample(sheet_, subject_, ui_, *draft_) : nullptr;
    return new WorkSheetLive(sheet_, subject_, ui_, store, draft_, std::move(writes),
                             UserDefaults::standard());
}

void WorkSheetView::applyInk() {
    // Every text that names no colour of its own is drawn in the ink of the appearance now.
    const QColor ink = WorkColor::ink.current();
    QPalette p = palette();
    // setPalette raises another PaletteChange, which leads back here through changeEvent; this
    // return ends the round. Colours that match only by inheritance don't count, so the palette is
    // still set once on this widget.
    if (testAttribute(Qt::WA_SetPalette) && p.color(QPalette::WindowText) == ink &&
        p.color(QPalette::Text) == ink)
        return;
    p.setColor(QPalette::WindowText, ink);
    p.setColor(QPalette::Text, ink);
    setPalette(p);
}

void WorkSheetView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyInk();
    QDialog::changeEvent(event);
}

bool WorkSheetView::event(QEvent *event) {
    const bool handled = QDialog::event(event);
    // A layout request means the content's size needs may have changed. The size comparison in
    // fitToContent keeps an unchanged result from resizing again.
    if (event->type() == QEvent::LayoutRequest)
        fitToContent();
    return handled;
}

void WorkSheetView::nameByTitle() {
    // The window is named as its screen is titled: the frame's title (which follows the
    // dialog's state), else the title or name the content gives itself.
    QString name;
    for (const auto *frame : content_->findChildren<WorkSheetFrame *>()) {
        // While the constructor runs nothing is on screen and isVisible would be false for every
        // frame, so the test is for hidden ones. The first frame that isn't hidden gives the name.
        if (!frame->isHidden()) {
            name = frame->title();
            break;
        }
    }
    if (name.isEmpty())
        name = content_->windowTitle();
    if (name.isEmpty())
        name = content_->accessibleName();
    if (name != windowTitle())
        setWindowTitle(name);
}

void WorkSheetView::fitToContent() {
    if (!content_)
        return;
    nameByTitle();
    // The dialog takes the size of what it shows; wrapped texts need their height for the
    // width the dialog fixes.
    const int width = std::max(content_->sizeHint().width(), content_->minimumWidth());
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width)
                                                     : content_->sizeHint().height();
    // Content without a usable size hint leaves the window's size as it is.
    if (width > 0 && height > 0 && size() != QSize(width, height))
        setFixedSize(width, height);
}

void WorkSheetView::release() {
    if (released_)
        return;
    // Set before the call, so a nested release returns at once and the drafts hear of the closing
    // a single time.
    released_ = true;
    drafts_.closed(sheet_, subject_, ui_.isSample());
}

} // namespace overbrow
