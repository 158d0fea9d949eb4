#pragma once

// Shared pieces of the desktop page tests: the stand-in companion (its ledger viewer and its
// intent bridge) with the pages' controllers over it, the texts and buttons a page shows, a
// count of the settled-write notifications, and screenshots.

#include "LedgerViewer/LedgerTestSupport.h"

#include "Overbrow/Desktop/NeedsYouController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace desktoptest {

using ledgertest::StandIn;
using ledgertest::waitUntil;

// What a page shows, in the order it was built: visible texts, button titles and the names
// of the rows.
QStringList shown(QWidget *root);
bool shows(QWidget *root, const QString &text);
// The first visible button under `root` whose title or accessible name is `title`.
QAbstractButton *button(QWidget *root, const QString &title);
// The first visible text under `root` that is exactly `text`.
QLabel *label(QWidget *root, const QString &text);
// Presses the button; false when it is missing or disabled.
bool press(QWidget *root, const QString &title);

// Lays the widget out at `width` and saves it as screenshots/<name>.png in the build folder.
void saveShot(QWidget *widget, const QString &name, int width = 720);

// The settled-write notifications posted on the process's hub while it lives.
class SettledPosts : public QObject {
    Q_OBJECT
public:
    SettledPosts();
    int count() const { return count_; }

private:
    int count_ = 0;
};

// The stand-in intent bridge over the records of `state` (its own built-in ones when empty).
class BridgeStandIn {
public:
    explicit BridgeStandIn(const QByteArray &state = {}, QStringList arguments = {});
    const StandIn &operator*() const { return *standIn_; }
    const StandIn *operator->() const { return standIn_.get(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<StandIn> standIn_;
};

// The needs-you controller over a running viewer and bridge.
std::shared_ptr<overbrow::NeedsYouController>
needsYou(const StandIn &viewer, const StandIn &bridge,
         overbrow::LedgerViewerTransport transport = {});

// The methods the stand-in was called with, in order.
QStringList methods(const StandIn &standIn);

} // namespace desktoptest
