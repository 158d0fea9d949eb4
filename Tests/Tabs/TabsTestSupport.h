#pragma once

// What the tab page tests share: a page shown on the notch's page colour at a width, its
// picture in the build folder, and the texts it shows.

#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HistoryStore.h"

#include "Support/TempDir.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace tabstest {

// A notch store of its own (an idle sink and a history in a temporary folder), for the demo
// badge a tab publishes.
struct TabStores {
    testsupport::TempDir dir;
    overbrow::HistoryStore history{dir / "history"};
    overbrow::AppStore app{overbrow::AppStore::Parts{
        std::make_shared<overbrow::HookSink>((dir / "hook.sock").string()),
        dir.path().string(),
        nullptr,
        nullptr,
        [this]() -> overbrow::HistoryStore & { return history; },
        {}}};
};

// Shows the page at `width` and its full height on the page colour, with the layouts settled.
void show(QWidget *page, int width = 560);
// Lays the page out again after a change and gives it its full height.
void settle(QWidget *page);
// Saves the page's picture to the build folder's screenshots/<name>.png.
void saveShot(QWidget *page, const QString &name);
// The texts of the visible labels, data texts, chips and buttons under `root`, in tree order.
QStringList shownTexts(QWidget *root);
bool shows(QWidget *root, const QString &text);

} // namespace tabstest
