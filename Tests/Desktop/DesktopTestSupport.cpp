#include "DesktopTestSupport.h"

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Desktop/LedgerRowButton.h"
#include "Overbrow/Foundation/NotificationHub.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QScrollArea>

namespace desktoptest {

namespace {

// Declared ahead because the two overloads call each other: a layout hands its widgets on, and a
// widget its layout.
void collect(QWidget *widget, QWidget *root, QStringList &out);

// A layout's widgets in the order it places them.
void collect(QLayout *layout, QWidget *root, QStringList &out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            collect(w, root, out);
        else if (QLayout *inner = item->layout())
            collect(inner, root, out);
    }
}

void collect(QWidget *widget, QWidget *root, QStringList &out) {
    // A hidden widget ends the walk for everything inside it. The root is exempt, so a page can be
    // read before it has been shown.
    if (widget != root && !widget->isVisibleTo(root))
        return;
    // The first match wins: a ledger row is tested before the general button, so it gives its
    // accessible name and not its button text. Empty labels add nothing.
    if (auto *text = qobject_cast<QLabel *>(widget); text && !text->text().isEmpty())
        out << text->text();
    else if (auto *row = qobject_cast<overbrow::LedgerRowButton *>(widget))
        out << row->accessibleName();
    else if (auto *pressable = qobject_cast<QAbstractButton *>(widget))
        out << pressable->text();
    // A scroll area keeps its content in its viewport and not in a layout, so the content has to
    // be fetched explicitly.
    if (auto *area = qobject_cast<QScrollArea *>(widget); area && area->widget())
        collect(area->widget(), root, out);
    else if (widget->layout())
        collect(widget->layout(), root, out);
}

} // namespace

QStringList shown(QWidget *root) {
    QStringList out;
    collect(root, root, out);
    return out;
}

bool shows(QWidget *root, const QString &text) {
    return shown(root).contains(text);
}

QAbstractButton *button(QWidget *root, const QString &title) {
    for (auto *b : root->findChildren<QAbstractButton *>()) {
        if (b->isVisibleTo(root) && (b->text() == title || b->accessibleName() == title))
            return b;
    }
    return nullptr;
}

QLabel *label(QWidget *root, const QString &text) {
    for (auto *l : root->findChildren<QLabel *>()) {
        if (l->isVisibleTo(root) && l->text() == text)
            return l;
    }
    return nullptr;
}

// Qt ignores click() on a disabled button without a word; checking first turns that into a false
// the test can see.
bool press(QWidget *root, const QString &title) {
    QAbstractButton *b = button(root, title);
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

void saveShot(QWidget *widget, const QString &name, int width) {
    // A page that scrolls is shot whole: as tall as what it scrolls.
    QWidget *whole = widget;
    if (auto *area = widget->findChild<QScrollArea *>(); area && area->widget())
        whole = area->widget();
    // Resizing can change the height the content asks for, for instance when text wraps anew, so
    // the height is measured again after each layout.
    for (int i = 0; i < 3; ++i) {
        const int height =
            whole->hasHeightForWidth() ? whole->heightForWidth(width) : whole->sizeHint().height();
        widget->resize(width, std::max(height, whole->sizeHint().height()));
        QCoreApplication::processEvents();
    }
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")))
        << name.toStdString();
}

SettledPosts::SettledPosts() {
    // Only posts made after this point count; earlier ones on the shared hub are not seen.
    overbrow::NotificationHub::shared().observe(overbrow::AwarenessController::operatorWriteSettled,
                                                this, [this](const QVariant &) { ++count_; });
}

BridgeStandIn::BridgeStandIn(const QByteArray &state, QStringList arguments) {
    if (!state.isEmpty()) {
        QFile file(folder_.filePath(QStringLiteral("bridge.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(state) == state.size());
        arguments += {QStringLiteral("--state"), file.fileName()};
    }
    standIn_ = std::make_unique<StandIn>(QStringLiteral("bridge"), arguments);
}

std::shared_ptr<overbrow::NeedsYouController> needsYou(const StandIn &viewer, const StandIn &bridge,
                                                       overbrow::LedgerViewerTransport transport) {
    return overbrow::NeedsYouController::make(
        ledgertest::viewerClient(viewer, std::move(transport)), ledgertest::writeClient(bridge));
}

QStringList methods(const StandIn &standIn) {
    QStringList out;
    for (const auto &entry : standIn.log()) {
        const auto *method = entry["method"];
        // An entry without a method text still adds an empty string, so positions match those in
        // the log.
        out << (method && method->stringValue() ? QString::fromStdString(*method->stringValue())
                                                : QString());
    }
    return out;
}

} // namespace desktoptest
