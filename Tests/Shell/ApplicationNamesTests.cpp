// The names the application gives itself, which the tray host and screen readers show.

#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Shell/ApplicationNames.h"
#include "Overbrow/Stores/LocalPaths.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

TEST(ApplicationNames, TheProductsNameWithoutMovingAStoredFile) {
    // These names belong to the whole process, so they are saved here and put back at the end for
    // the tests that run after this one.
    const QString savedName = QGuiApplication::applicationName();
    const QString savedDisplay = QGuiApplication::applicationDisplayName();
    const QString savedOrganisation = QGuiApplication::organizationName();
    const QString savedDesktopFile = QGuiApplication::desktopFileName();
    const QIcon savedIcon = QGuiApplication::windowIcon();
    // The three locations are read before apply(), since Qt derives standard folders from the
    // organisation and application names. A path that followed the new names would differ when
    // read again below.
    const QString defaults = UserDefaults::standardFilePath();
    const auto folder = IntakePaths::applicationFolder();
    const std::string root = LocalPaths::vantrelRoot();

    ApplicationNames::apply();
    EXPECT_EQ(QGuiApplication::applicationName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(QGuiApplication::organizationName(), QStringLiteral("TarnwickVantrel"));
    // The installed desktop entry's name, and the mark as every window's icon.
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("app.vantrel.notch"));
    // QImage compares formats as well as pixels, so the icon's image is converted before it is
    // held against the drawn mark.
    EXPECT_EQ(QGuiApplication::windowIcon()
                  .pixmap(QSize(32, 32))
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ApplicationIcon::image(32));
    EXPECT_EQ(UserDefaults::standardFilePath(), defaults);
    // The file sits directly in the organisation's folder, with no folder for the application name
    // in between.
    EXPECT_TRUE(defaults.endsWith(QStringLiteral("/TarnwickVantrel/defaults.json")));
    EXPECT_EQ(IntakePaths::applicationFolder(), folder);
    EXPECT_EQ(LocalPaths::vantrelRoot(), root);

    // Reached even when a check above fails, because EXPECT goes on where ASSERT would return and
    // leave the new names set.
    QGuiApplication::setApplicationName(savedName);
    QGuiApplication::setApplicationDisplayName(savedDisplay);
    QGuiApplication::setOrganizationName(savedOrganisation);
    QGuiApplication::setDesktopFileName(savedDesktopFile);
    QGuiApplication::setWindowIcon(savedIcon);
}

} // namespace
