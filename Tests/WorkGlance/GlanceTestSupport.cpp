/*
 * Builds sample boards for the glance tests, and reads, clicks and photographs the widgets that
 * show them. Text is gathered by two mutually recursive functions, one for widgets and one for
 * layouts, that append to a shared list. Screenshots lay the view out first, then grab it, and
 * reach the disk only when an environment variable names a folder.
 */
#include "GlanceTestSupport.h"

#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

using namespace overbrow;

namespace testsupport {

WorkBoard loadedBoard(int attention, bool attentionComplete, int pinned, int unpinned,
                      bool itemsComplete) {
    WorkBoard b;
    b.phase = WorkPhase::loaded();
    b.workspaceName = QStringLiteral("Desktop app");
    b.isWorkspaceKnown = true;
    b.attentionComplete = attentionComplete;
    b.itemsComplete = itemsComplete;
    // Numbering starts at 1, and the second entry alone has an empty question, so two or more
    // entries cover both cases.
    for (int i = 1; i <= attention; ++i)
        b.attention.append({QStringLiteral("a%1").arg(i), QStringLiteral("Decision %1").arg(i),
                            i == 2 ? QString() : QStringLiteral("Which way for %1?").arg(i)});
    // Pinned items come first: with pinned 1 and unpinned 2, t1 is pinned and t2 and t3 are not.
    for (int i = 1; i <= pinned + unpinned; ++i)
        b.items.append({QStringLiteral("t%1").arg(i), QStringLiteral("Task %1").arg(i),
                        QStringLiteral("Codex · %1 min ago").arg(i), WorkItem::Status::working,
                        QStringLiteral("Working"), i <= pinned});
    return b;
}

namespace {

// A width of zero or less means the view's own size hint. The height never drops below the hint:
// 80 for the width against a hint of 120 gives 120.
void layOut(QWidget *view, int width) {
    const int w = width > 0 ? width : view->sizeHint().width();
    const int h = view->hasHeightForWidth() ? view->heightForWidth(w) : view->sizeHint().height();
    view->resize(w, std::max(h, view->sizeHint().height()));
    if (view->layout())
        view->layout()->activate();
    // Nested layouts settle on the events the first pass posts.
    QCoreApplication::sendPostedEvents();
    for (auto *child : view->findChildren<QWidget *>()) {
        if (child->layout())
            child->layout()->activate();
    }
}

} // namespace

// The first matching cast wins, so a WorkLabel gives its full text even if it is also a QLabel.
QString textOf(QWidget *w) {
    if (auto *label = qobject_cast<WorkLabel *>(w))
        return label->fullText();
    if (auto *plain = qobject_cast<QLabel *>(w))
        return plain->text();
    if (auto *clamped = qobject_cast<WorkClampedText *>(w))
        return clamped->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return {};
}

void collect(QLayout *layout, QWidget *root, QStringList &texts);

void collect(QWidget *w, QWidget *root, QStringList &texts) {
    // Visibility is judged relative to the root, so an unshown root can still be read.
    if (!w->isVisibleTo(root) && w != root)
        return;
    if (auto *note = qobject_cast<WorkSettingsNote *>(w)) {
        texts << note->plainText();
        // Stopping here keeps the note's inner widgets from being listed as well.
        return;
    }
    const QString text = textOf(w);
    if (!text.isEmpty())
        texts << text;
    // A scroll area's content is not in a layout of the area, so it needs its own step.
    if (auto *area = qobject_cast<QScrollArea *>(w); area != nullptr && area->widget() != nullptr)
        collect(area->widget(), root, texts);
    if (w->layout())
        collect(w->layout(), root, texts);
}

void collect(QLayout *layout, QWidget *root, QStringList &texts) {
    // Texts follow layout order; spacers are skipped.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            collect(w, root, texts);
        else if (QLayout *inner = item->layout())
            collect(inner, root, texts);
    }
}

QStringList shownTexts(QWidget *root) {
    QStringList texts;
    collect(root, root, texts);
    return texts;
}

void saveImage(const QImage &image, const QString &name) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage saveShot(QWidget *view, const QString &name, int width) {
    layOut(view, width);
    // Scroll areas and wrapped texts settle only once the view is on a screen.
    const bool wasShown = view->isVisible();
    // Only a hidden window is shown and hidden again; a child view is grabbed as it stands.
    if (!wasShown && view->isWindow()) {
        view->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    const QImage image = view->grab().toImage();
    if (!wasShown && view->isWindow())
        view->hide();
    saveImage(image, name);
    return image;
}

// Clicks the first visible match below the root. False means nothing was clicked.
bool clickNamed(QWidget *root, const QString &name) {
    for (auto *w : root->findChildren<QWidget *>()) {
        if (w->accessibleName() == name && w->isVisibleTo(root)) {
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            return true;
        }
    }
    return false;
}

} // namespace testsupport
