#pragma once

// How the shell's large windows keep their frame: in the user defaults under
// "NSWindow Frame <name>" as "x y width height" in screen space, saved once a move or resize
// has settled and read back when the window is made; and how such a window is fitted onto the
// visible area of its screen with its least size.

#include "Overbrow/Design/ScreenRect.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace overbrow {

class UserDefaults;

class SavedWindowFrame {
public:
    SavedWindowFrame(UserDefaults &defaults, const QString &autosaveName);
    ~SavedWindowFrame();
    SavedWindowFrame(const SavedWindowFrame &) = delete;
    SavedWindowFrame &operator=(const SavedWindowFrame &) = delete;

    // "NSWindow Frame " followed by the name.
    static QString key(const QString &autosaveName);
    const QString &key() const { return key_; }

    // The saved frame in Qt's coordinates, when one was saved and reads.
    std::optional<QRect> read() const;
    // Puts the window at its saved frame, or at `first` (screen space) without one; a frame
    // smaller than the window's least size grows from its bottom-left corner, as the clamp
    // grows one.
    void restore(QWidget &window, const ScreenRect &first);
    // Saves the window's frame, unless it is being restored, minimised, maximised or full
    // screen.
    void save(const QWidget &window);
    // The same, written once the window has kept its frame for `settleMs`: a drag or a resize
    // (one event per step) makes one write of the defaults file, not one per event. `read`
    // gives the unwritten frame at once; `flush` writes it, as the frame's end and the
    // application's quitting do, and as the window's owner does when it hides the window.
    void saveWhenSettled(const QWidget &window);
    void flush();
    static constexpr int settleMs = 500;

    // Fits the window's frame, decorations included, onto the visible area of its screen (or
    // the primary one) at its least size; nothing without a screen.
    static void fitOnScreen(QWidget &window, double minWidth, double minHeight);

private:
    std::optional<QString> textToSave(const QWidget &window) const;

    UserDefaults &defaults_;
    QString key_;
    bool restoring_ = false;
    std::optional<QString> unwritten_;
    std::unique_ptr<QTimer> settle_;
};

} // namespace overbrow
