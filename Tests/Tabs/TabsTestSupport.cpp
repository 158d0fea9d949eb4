/*
 * Shows a page at a given width, brings its layout to rest, and reads back its picture or its
 * texts. Showing a page ends by settling it, and saving a picture settles it again, because the
 * page may have changed in between. Reading the texts runs the event loop but leaves the page's
 * size alone.
 */
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Support/Layouts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QWidget>

namespace tabstest {

void settle(QWidget *page) {
    // A new height can post further layout requests, so the pass repeats. The fixed count ends the
    // loop even for a page that never comes to rest.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (page->layout())
            page->layout()->activate();
        const int height = page->hasHeightForWidth() ? page->heightForWidth(page->width())
                                                     : page->sizeHint().height();
        // The width stays. A preferred height of 300 with a minimum of 340 gives 340.
        page->resize(page->width(), std::max(height, page->minimumSizeHint().height()));
    }
}

void show(QWidget *page, int width) {
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, overbrow::TarnwickSurfaces::page());
    page->setPalette(palette);
    // The 400 is only a starting height, which settling replaces.
    page->resize(width, 400);
    page->show();
    settle(page);
}

void saveShot(QWidget *page, const QString &name) {
    // Growth inside the page climbs one posted request per level; the page's own height then
    // follows it.
    testsupport::settleLayouts(page);
    settle(page);
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/screenshots";
    QDir().mkpath(folder);
    page->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList shownTexts(QWidget *root) {
    // Widgets added to a shown page show once the loop has turned.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList texts;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to `root`, so hidden parts are skipped even though they
        // are still children.
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<overbrow::LookLabel *>(w))
            texts << label->text();
        else if (auto *data = qobject_cast<overbrow::DataText *>(w))
            texts << data->text();
        else if (auto *chip = qobject_cast<overbrow::StateChip *>(w))
            texts << chip->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
    }
    return texts;
}

bool shows(QWidget *root, const QString &text) {
    return shownTexts(root).contains(text);
}

} // namespace tabstest
