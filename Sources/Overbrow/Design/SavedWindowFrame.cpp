/*
 * Keeps a window's frame in the user defaults and puts it back. Both save paths turn the geometry
 * into text and park it in unwritten_; flush alone writes it, at once for save and after a quiet
 * spell for saveWhenSettled. read prefers the parked text over the stored one, so restore sees the
 * newest frame. fitOnScreen stands apart and touches no saved state.
 */
#include "Overbrow/Design/SavedWindowFrame.h"

#include "Overbrow/Design/MainWindowFrame.h"
#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace overbrow {

// Both connections end with the timer this object owns, so neither lambda can run after it is
// gone. The defaults are held by reference and must outlive this object, whose destructor may
// still write.
SavedWindowFrame::SavedWindowFrame(UserDefaults &defaults, const QString &autosaveName)
    : defaults_(defaults), key_(key(autosaveName)), settle_(std::make_unique<QTimer>()) {
    settle_->setSingleShot(true);
    settle_->setInterval(settleMs);
    QObject::connect(settle_.get(), &QTimer::timeout, [this] { flush(); });
    // A frame still settling when the application quits is written before it ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, settle_.get(), [this] { flush(); });
}

SavedWindowFrame::~SavedWindowFrame() {
    flush();
}

QString SavedWindowFrame::key(const QString &autosaveName) {
    return QStringLiteral("NSWindow Frame ") + autosaveName;
}

std::optional<QRect> SavedWindowFrame::read() const {
    const auto text = unwritten_ ? unwritten_ : defaults_.stringValue(key_);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Text that isn't exactly four numbers with a positive width and height counts as no saved
    // frame, and restore then uses its fallback.
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return ScreenSpace::current()
        .toQt(ScreenRect{values[0], values[1], values[2], values[3]})
        .toRect();
}

void SavedWindowFrame::restore(QWidget &window, const ScreenRect &first) {
    // Setting the geometry can deliver move and resize events before it returns; the flag makes
    // saves called from them do nothing.
    restoring_ = true;
    QRect frame = read().value_or(ScreenSpace::current().toQt(first).toRect());
    // The window's own minimum would keep the top edge; the clamp keeps the bottom-left
    // corner, the origin of screen space.
    const QSize grown = frame.size().expandedTo(window.minimumSize());
    // Qt's y grows downwards, so the top moves up by the added height: top 100 and height 300
    // grown to 400 give top 0, with the bottom still at 400.
    frame = QRect(frame.left(), frame.top() + frame.height() - grown.height(), grown.width(),
                  grown.height());
    window.setGeometry(frame);
    restoring_ = false;
}

std::optional<QString> SavedWindowFrame::textToSave(const QWidget &window) const {
    // In these states the geometry isn't the window's normal frame and would overwrite the one
    // worth keeping.
    if (restoring_ || window.isMinimized() || window.isMaximized() || window.isFullScreen())
        return std::nullopt;
    const ScreenRect frame = ScreenSpace::current().fromQt(QRectF(window.geometry()));
    return QStringLiteral("%1 %2 %3 %4")
        .arg(frame.x)
        .arg(frame.y)
        .arg(frame.width)
        .arg(frame.height);
}

void SavedWindowFrame::save(const QWidget &window) {
    if (auto text = textToSave(window)) {
        unwritten_ = std::move(text);
        flush();
    }
}

void SavedWindowFrame::saveWhenSettled(const QWidget &window) {
    auto text = textToSave(window);
    // A frame parked earlier stays and its timer runs on, so maximising right after a move doesn't
    // lose the move.
    if (!text)
        return;
    unwritten_ = std::move(text);
    // Starting a running timer restarts its interval, so steady events keep putting the write off.
    settle_->start();
}

void SavedWindowFrame::flush() {
    settle_->stop();
    // Emptying the parked text makes a second flush harmless, such as the destructor's after the
    // one at quitting.
    const auto text = std::exchange(unwritten_, std::nullopt);
    // An unchanged frame is not written again.
    if (text && defaults_.stringValue(key_) != *text)
        defaults_.setString(key_, *text);
}

void SavedWindowFrame::fitOnScreen(QWidget &window, double minWidth, double minHeight) {
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const ScreenSpace space = ScreenSpace::current();
    // The frame with its decorations (known once the window has been shown), kept on the
    // visible area; the window's content then takes the frame less the decorations.
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    // Each margin is the gap between the outer and inner edges: a frame top of 100 and a content
    // top of 128 give 28.
    const QMargins decoration(client.left() - frame.left(), client.top() - frame.top(),
                              frame.right() - client.right(), frame.bottom() - client.bottom());
    // The least size is meant for the content, so the decorations are added to it: 400 high with a
    // 28-point title bar asks for 428.
    const ScreenRect fitted = MainWindowFrame::clamp(
        space.fromQt(QRectF(frame)), space.fromQt(QRectF(screen->availableGeometry())),
        minWidth + decoration.left() + decoration.right(),
        minHeight + decoration.top() + decoration.bottom());
    // setGeometry takes the content's rectangle; passing the outer frame would make the window
    // larger by its decorations.
    window.setGeometry(space.toQt(fitted).toRect().marginsRemoved(decoration));
}

} // namespace overbrow
