#include "AccessibilityAudit.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/EventNameBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/StateChip.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The chips read their text, a block's data is read by the block's label, and a card's
// content reads through it.
TEST(TabsAccessibility, ChipsBlocksAndCardsReadTheirTexts) {
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    auto *chips = new QHBoxLayout;
    chips->addWidget(new StateChip(QStringLiteral("signature valid"), Look::doneFill()));
    DemoHookEvent event;
    event.name = QStringLiteral("PreToolUse");
    chips->addWidget(new EventNameBadge(event));
    column->addLayout(chips);
    column->addWidget(new DataBlock(QStringLiteral("COMPOSE FAILED"),
                                    new DataText(QStringLiteral("No commit"), Look::stopFill())));
    auto *unnamed = new DataText(QString(), Look::textSecondary());
    column->addWidget(new DataBlock(QStringLiteral("RECEIVING INSTRUCTIONS"), unnamed));
    unnamed->setText(QStringLiteral("Pick up the task"));
    column->addWidget(pageCard(
        new LookLabel(QStringLiteral("rule 1"), Look::sans(11), Look::textSecondary()), 12));
    page.resize(400, 300);
    page.show();
    settle();

    const QStringList problems = a11ytest::problems(&page);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    for (const QString &name : {QStringLiteral("signature valid"), QStringLiteral("PreToolUse"),
                                QStringLiteral("No commit"), QStringLiteral("rule 1"),
                                QStringLiteral("RECEIVING INSTRUCTIONS")})
        EXPECT_NE(a11ytest::find(&page, name).iface, nullptr) << name.toStdString();
    // Selectable data takes the focus from a click, not from Tab.
    EXPECT_EQ(a11ytest::focusStops(&page), QList<QWidget *>());
}

} // namespace
