/*
 * Runs posted events until a widget tree stops moving, and measures the texts of a tree against
 * the room they need. settleLayouts compares snapshots of the tree's geometry around each pass
 * while an application-wide event filter counts layout requests. layoutFaults reads the geometry
 * as it stands and settles nothing, so a test that has just changed the tree calls settleLayouts
 * first.
 */
#include "Support/Layouts.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

namespace testsupport {

namespace {

// Far more passes than any widget tree has levels.
constexpr int kMaxPasses = 64;

// Counts the layout requests delivered anywhere in the application.
class LayoutRequests : public QObject {
public:
    int seen = 0;

    // Only counts: false lets the request go on to its widget, where true would swallow it and the
    // layout would not run.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++seen;
        return false;
    }
};

// Root comes first. Widgets added, removed, shown or hidden change the snapshot as moved ones do,
// so none of these passes for rest.
std::vector<std::pair<QRect, bool>> geometryOf(QWidget *root) {
    std::vector<std::pair<QRect, bool>> shape{{root->geometry(), root->isVisible()}};
    for (QWidget *w : root->findChildren<QWidget *>())
        shape.emplace_back(w->geometry(), w->isVisible());
    return shape;
}

// The labels, chips, buttons and fields, and any other widget that draws what it is named
// (a status line, a mark) with no widgets of its own.
bool isText(QWidget *w) {
    return qobject_cast<overbrow::LookLabel *>(w) || qobject_cast<overbrow::StateChip *>(w) ||
           qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
           qobject_cast<QLineEdit *>(w) ||
           (!w->accessibleName().isEmpty() &&
            w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
}

QString nameOf(QWidget *w) {
    QString text;
    if (auto *label = qobject_cast<overbrow::LookLabel *>(w))
        text = label->text();
    else if (auto *chip = qobject_cast<overbrow::StateChip *>(w))
        text = chip->text();
    else if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->text();
    else if (auto *field = qobject_cast<QLineEdit *>(w))
        text = field->placeholderText();
    // A button with only an icon has no text, so it goes by its accessible name.
    if (text.isEmpty())
        text = w->accessibleName();
    // The two-argument arg() fills both places at once, so a %1 inside the widget's own text stays
    // as it is.
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), text.left(40));
}

QString rectText(const QRect &r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

void settleLayouts(QWidget *root) {
    LayoutRequests requests;
    qApp->installEventFilter(&requests);
    auto before = geometryOf(root);
    // A tree already at rest takes one pass; one that never rests is left after kMaxPasses, and
    // the caller is not told.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        requests.seen = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        auto after = geometryOf(root);
        // At rest: a whole pass ran no layout request and moved nothing.
        const bool rest = requests.seen == 0 && after == before;
        before = std::move(after);
        if (rest)
            break;
    }
    qApp->removeEventFilter(&requests);
}

// Positions are mapped into root's coordinates, so that texts with different parents can be
// compared. Root itself may be hidden and is not measured.
QStringList layoutFaults(QWidget *root) {
    std::vector<std::pair<QWidget *, QRect>> texts;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root) && isText(w))
            texts.emplace_back(w, QRect(w->mapTo(root, QPoint(0, 0)), w->size()));

    QStringList faults;
    for (const auto &[w, at] : texts) {
        const QSize least = w->minimumSizeHint();
        // A wrapping text whose hint is 16 high but which takes 48 at its present width needs 48.
        int needed = least.height();
        if (w->hasHeightForWidth())
            needed = std::max(needed, w->heightForWidth(w->width()));
        if (w->height() < needed || w->width() < least.width())
            faults << nameOf(w) + QStringLiteral(" is ") + rectText(at) +
                          QStringLiteral(", needs %1x%2").arg(least.width()).arg(needed);
        if (!root->rect().contains(at))
            faults << nameOf(w) + QStringLiteral(" at ") + rectText(at) +
                          QStringLiteral(" lies outside ") + rectText(root->rect());
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const auto &[a, atA] = texts[i];
            const auto &[b, atB] = texts[j];
            // A label inside a button overlaps it by design. Neighbours that only touch pass too:
            // 50 wide at x 0 ends at 49, and the next starts at 50.
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || !atA.intersects(atB))
                continue;
            faults << nameOf(a) + QStringLiteral(" at ") + rectText(atA) +
                          QStringLiteral(" overlaps ") + nameOf(b) + QStringLiteral(" at ") +
                          rectText(atB);
        }
    return faults;
}

} // namespace testsupport
