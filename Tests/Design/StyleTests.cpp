#include "Overbrow/Design/LookStyle.h"

#include <QIcon>
#include <QImage>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace overbrow;

namespace {

QImage drawn(const QIcon &icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

} // namespace

TEST(LookStyle, OverflowArrowsAreTheBaseStylesOwnOnceUsed) {
    LookStyle style(QStringLiteral("Fusion"));
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon own = fusion->standardIcon(which);
        ASSERT_FALSE(own.isNull());
        const QIcon deferred = style.standardIcon(which);
        EXPECT_FALSE(deferred.isNull());
        EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
        EXPECT_EQ(deferred.actualSize(QSize(64, 64)), own.actualSize(QSize(64, 64)));
        EXPECT_EQ(drawn(deferred), drawn(own));
    }
    // Every other icon is the base style's as it stands.
    EXPECT_EQ(drawn(style.standardIcon(QStyle::SP_DialogOkButton)),
              drawn(fusion->standardIcon(QStyle::SP_DialogOkButton)));
}

TEST(LookStyle, AnArrowKeptPastItsStyleDrawsNothing) {
    QIcon kept;
    {
        LookStyle style(QStringLiteral("Fusion"));
        kept = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    }
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(kept.pixmap(QSize(16, 16)).isNull());
}
