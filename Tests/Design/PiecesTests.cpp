/*
 * Checks the page pieces through what they expose: sizes, colours, visible lines, tooltips,
 * accessible names and callbacks. The widgets are built but not shown, so a test that reads
 * positions first resizes the widget and then activates its layout by hand. Text widths are
 * compared with sizes worked out from the same fonts, or asked of a label for a given width. Keys
 * go straight to the target widget through two small helpers, and signals or counters captured by
 * reference record what came back. A QApplication has to exist before a test builds its first
 * widget.
 */
#include "Overbrow/Design/DemoBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/LookBannerCard.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookIconTile.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookStatusLine.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/ProviderMark.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Sends one key press per character, with key code 0, since a line edit inserts the text the event
// carries. sendEvent delivers before it returns, so the signals of one character have run before
// the next is sent, and the target needs no focus.
void type(QWidget *target, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// Return is recognised by its key code, so this event carries no text.
void pressReturn(QWidget *target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST(NotchChrome, ShadowsBordersAndHiddenStagesBySize) {
    using NotchChrome::Shadow;
    // The parentheses around each braced Shadow keep the preprocessor from splitting it at its
    // commas into extra macro arguments.
    EXPECT_EQ(NotchChrome::contactShadow(NotchSize::closed), (Shadow{0, 2, 0, 2}));
    EXPECT_EQ(NotchChrome::contactShadow(NotchSize::peek), (Shadow{0.35, 2, 0, 2}));
    EXPECT_EQ(NotchChrome::contactShadow(NotchSize::open), (Shadow{0.35, 4, 0, 2}));
    EXPECT_EQ(NotchChrome::dropShadow(NotchSize::closed), (Shadow{0, 12, 0, 6}));
    EXPECT_EQ(NotchChrome::dropShadow(NotchSize::peek), (Shadow{0.5, 12, 0, 6}));
    EXPECT_EQ(NotchChrome::dropShadow(NotchSize::open), (Shadow{0.5, 26, 0, 14}));
    // Shows that the comparison itself looks at the last value; an equality that ignored it would
    // let a wrong offset pass in the checks above.
    EXPECT_NE((Shadow{0.5, 12, 0, 6}), (Shadow{0.5, 12, 0, 7}));

    EXPECT_EQ(NotchChrome::borderBottomAlpha(NotchSize::closed), 0);
    EXPECT_EQ(NotchChrome::borderBottomAlpha(NotchSize::peek), 0.09);
    EXPECT_EQ(NotchChrome::borderBottomAlpha(NotchSize::open), 0.09);
    for (const NotchSize size : allNotchSizes) {
        const auto stops = NotchChrome::borderGradient(size).stops();
        // This one must stop the test, because the lines after it index both stops.
        ASSERT_EQ(stops.size(), 2);
        EXPECT_EQ(stops[0].second.alphaF(), 0);
        // QColor keeps alpha in 16 bits, so 0.09 is stored as 5898 of 65535 and reads back as
        // about 0.089998; an exact comparison would fail.
        EXPECT_NEAR(stops[1].second.alphaF(), NotchChrome::borderBottomAlpha(size), 1e-4);
        // rgb() leaves the alpha out, so this compares the hue alone, whatever the size's opacity
        // is.
        EXPECT_EQ(stops[1].second.rgb(), QColor(Qt::white).rgb());
    }
    EXPECT_EQ(NotchChrome::stageHiddenOpacity(NotchSize::closed), 0.15);
    EXPECT_EQ(NotchChrome::stageHiddenOpacity(NotchSize::peek), 0.4);
    // The open size answers with no value at all, which differs from an opacity of 0.
    EXPECT_EQ(NotchChrome::stageHiddenOpacity(NotchSize::open), std::nullopt);
    EXPECT_EQ(NotchChrome::openContentHeight(0), 168);
    // The argument is added to a base of 168, so 40 gives 208.
    EXPECT_EQ(NotchChrome::openContentHeight(40), 208);
    EXPECT_EQ(NotchChrome::openFixedContentHeight, 113.5);
    EXPECT_EQ(NotchChrome::openHint(), "Open the notch");
    EXPECT_EQ(NotchChrome::fill(), QColor(Qt::black));
}

TEST(TarnwickSurfaces, ColoursOthersDrawWith) {
    EXPECT_EQ(TarnwickSurfaces::page(), QColor(10, 10, 10));
    EXPECT_EQ(TarnwickSurfaces::well(), QColor(20, 20, 20));
    EXPECT_EQ(TarnwickSurfaces::slabSelected(), QColor(25, 25, 25));
    EXPECT_EQ(TarnwickSurfaces::statusGreen(), QColor(147, 210, 159));
    EXPECT_EQ(TarnwickSurfaces::primaryButton(), Look::textPrimary());
    EXPECT_EQ(TarnwickSurfaces::cardHairline().rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(TarnwickSurfaces::cardHairline().alphaF(), 0.06, 1e-4);
}

TEST(LookPageHeader, BackButtonFollowsShowsBackAndOnBack) {
    int backs = 0;
    // The flag decides whether a button exists: a callback alone creates none.
    LookPageHeader hidden(QStringLiteral("Ledger"), false, [&] { ++backs; });
    EXPECT_EQ(hidden.backButton(), nullptr);

    // With the flag but no callback the button is there, yet disabled, and its tooltip says so.
    LookPageHeader unwired(QStringLiteral("Ledger"), true);
    ASSERT_NE(unwired.backButton(), nullptr);
    EXPECT_FALSE(unwired.backButton()->isEnabled());
    EXPECT_EQ(unwired.backButton()->toolTip(), "Back (unwired)");

    LookPageHeader wired(QStringLiteral("Ledger"), true, [&] { ++backs; });
    ASSERT_NE(wired.backButton(), nullptr);
    EXPECT_TRUE(wired.backButton()->isEnabled());
    EXPECT_EQ(wired.backButton()->toolTip(), "Back");
    wired.backButton()->click();
    EXPECT_EQ(backs, 1);
}

TEST(LookPageHeader, ALongTitleStaysOnOneLineAndIsTruncated) {
    // Made on the heap because the header becomes its parent and deletes it with itself; a local
    // object would be destroyed twice.
    auto *actions = new LookGhostPill(QStringLiteral("Refresh"), {});
    LookPageHeader header(QStringLiteral("Investigations recorded in the ledger of this Mac, all "
                                         "of them, from the first to the last"),
                          false, {}, actions);
    header.resize(300, 40);
    // A widget that was never shown has not laid out its children, so without this the label would
    // still have its default geometry.
    header.layout()->activate();
    EXPECT_EQ(actions->parent(), &header);
    const int width = header.titleLabel()->width();
    EXPECT_LT(width, 300);
    EXPECT_EQ(header.titleLabel()->visibleLines(width).size(), 1);
    EXPECT_TRUE(header.titleLabel()->isTruncated(width));
    // The label keeps the height of its one line and is not stretched to the 40 points of the
    // header.
    EXPECT_EQ(header.titleLabel()->height(), header.titleLabel()->sizeHint().height());
}

TEST(LookRows, TheFlexibleSpaceKeepsItsMinimumBeforeTheTrailingView) {
    // At its preferred width each row leaves the least room before its trailing view: the
    // row's spacing, at least 8 points of flexible space, and the row's spacing again.
    auto *actions = new QWidget;
    actions->setFixedSize(50, 20);
    LookPageHeader header(
        QStringLiteral("Ledger"), true, [] {}, actions);
    header.resize(header.sizeHint());
    header.layout()->activate();
    // QRect's right() is the last column inside the rectangle, hence the extra 1. A label whose
    // right() is 99 and a trailing view at 124 leave 124 - 99 - 1 = 24.
    EXPECT_EQ(actions->x() - header.titleLabel()->geometry().right() - 1, 8 + 8 + 8);

    auto *button = new QWidget;
    button->setFixedSize(50, 20);
    LookBannerCard card(QStringLiteral("tray"), Look::glacier(), QStringLiteral("Policy loaded"),
                        QStringLiteral("Five rules"), button);
    card.resize(card.sizeHint().width(), 80);
    card.layout()->activate();
    // The longer of the two texts sets where the column ends. Size hints are used here because a
    // label's geometry can be wider than its text.
    const int texts = card.titleLabel()->x() + std::max(card.titleLabel()->sizeHint().width(),
                                                        card.subtitleLabel()->sizeHint().width());
    EXPECT_EQ(button->x() - texts, 12 + 8 + 12);
}

TEST(LookButtons, TitleAloneHasNoGapAndActionsRun) {
    int presses = 0;
    LookPrimaryButton plain(QStringLiteral("Continue"), [&] { ++presses; });
    LookPrimaryButton withIcon(QStringLiteral("Continue"), QStringLiteral("arrow.right"),
                               [&] { ++presses; });
    // Measured with the font the button is expected to use. The hint is then the title plus 28,
    // rounded up: a title of 63.2 would give 92. A gap kept for an absent icon would make it
    // wider.
    const qreal title =
        QFontMetricsF(Look::sans(15, QFont::DemiBold)).horizontalAdvance("Continue");
    EXPECT_EQ(plain.sizeHint().width(), int(std::ceil(title + 28)));
    EXPECT_GT(withIcon.sizeHint().width(), plain.sizeHint().width() + 5);
    plain.click();
    withIcon.click();
    EXPECT_EQ(presses, 2);

    LookGhostPill pill(QStringLiteral("Open"), [&] { ++presses; });
    const qreal pillTitle =
        QFontMetricsF(Look::sans(13, QFont::DemiBold)).horizontalAdvance("Open");
    EXPECT_EQ(pill.sizeHint().width(), int(std::ceil(pillTitle + 24)));
    // A disabled QAbstractButton ignores click(), so the count stays at 2.
    pill.setEnabled(false);
    pill.click();
    EXPECT_EQ(presses, 2);
}

TEST(LookStatusLine, ActiveIsGreenUpperCaseWhateverTheCase) {
    LookStatusLine active(QStringLiteral("Listening now"), true);
    EXPECT_EQ(active.shownText(), "LISTENING NOW");
    EXPECT_EQ(active.dotColor(), TarnwickSurfaces::statusGreen());
    EXPECT_EQ(active.textColor(), TarnwickSurfaces::statusGreen());
    // Only the drawn text is put in upper case; a reader still hears the text as it was given.
    EXPECT_EQ(active.accessibleName(), "Listening now");
    LookStatusLine idle(QStringLiteral("stopped"), false);
    EXPECT_EQ(idle.dotColor(), Look::textTertiary());
    EXPECT_EQ(idle.textColor(), Look::textSecondary());
}

TEST(LookBannerCard, SubtitleStopsAtTwoLinesAndTitleNeverWraps) {
    LookBannerCard card(QStringLiteral("shield.lefthalf.filled"), Look::glacier(),
                        QStringLiteral("Policy loaded from its file, with a title that is long"),
                        QString("The rules of this policy apply to every agent session on "
                                "this Mac. ")
                            .repeated(4),
                        new LookPrimaryButton(QStringLiteral("Edit"), {}));
    // The label breaks its text for the width it is asked about, so no layout is needed here.
    const auto lines = card.subtitleLabel()->visibleLines(220);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_EQ(card.titleLabel()->visibleLines(220).size(), 1);
    // Given room enough the same text takes one line, so two is a limit and not a fixed count.
    EXPECT_EQ(card.subtitleLabel()->visibleLines(100000).size(), 1);
}

TEST(LookLabel, LineBreaksStartLinesWhenWrappedAndReadAsBlanksOnOneLine) {
    // A model's reply or a dropped text comes with its own line breaks, of any kind.
    const QString text = QStringLiteral("Paris.\n\nOn the Seine.\r\nPopulation 2.1M\rEnd");
    LookLabel wrapped(text, Look::sans(13), Look::textPrimary());
    // Zero lifts the limit on lines.
    wrapped.setMaximumLines(0);
    // Two line feeds in a row leave an empty line between them, while a carriage return with its
    // line feed counts as one break, and so does a carriage return alone.
    EXPECT_EQ(wrapped.visibleLines(600),
              (QStringList{"Paris.", "", "On the Seine.", "Population 2.1M", "End"}));
    EXPECT_GT(wrapped.heightForWidth(600), 4 * QFontMetricsF(Look::sans(13)).height());
    wrapped.setMaximumLines(2);
    EXPECT_EQ(wrapped.visibleLines(600).size(), 2);
    // The last line allowed takes all the text that is left, with its breaks read as blanks, so
    // nothing after the second line is dropped while it fits.
    EXPECT_EQ(wrapped.visibleLines(600).last(), "On the Seine. Population 2.1M End");

    // The indent of a line after a break is the text's own (code in a reply keeps it); a
    // final break opens no empty line.
    wrapped.setMaximumLines(0);
    wrapped.setText(QStringLiteral("def f():\n    return 1\n"));
    EXPECT_EQ(wrapped.visibleLines(600), (QStringList{"def f():", "    return 1"}));

    // No maximum is set on this label, and it keeps to one line.
    LookLabel single(QStringLiteral("first\nsecond"), Look::sans(13), Look::textPrimary());
    EXPECT_EQ(single.visibleLines(600), QStringList{"first second"});
}

TEST(LookEmptyState, ALongDescriptionWrapsAndGrows) {
    LookEmptyState empty(QStringLiteral("tray"), Look::textTertiary(),
                         QStringLiteral("Nothing waiting"),
                         QString("Snoozed items stay hidden until their date. ").repeated(6));
    auto *description = empty.descriptionLabel();
    EXPECT_GT(description->heightForWidth(200), description->heightForWidth(600));
    EXPECT_GT(description->visibleLines(200).size(), 2);
    // The height depends on the width, so it is asked for the same 260 the widget gets.
    empty.resize(260, empty.heightForWidth(260));
    empty.layout()->activate();
    // The tile and title stay centred.
    const QRect tile = empty.tile()->geometry();
    // Half of 260 is 130. QRect's centre is in whole points: a tile 44 wide starting at 108 has
    // its centre at 129, which the tolerance of 1 allows.
    EXPECT_NEAR(tile.center().x(), 130, 1);
    EXPECT_EQ(tile.size(), QSize(44, 44));
    EXPECT_NEAR(empty.titleLabel()->geometry().center().x(), 130, 1);
    EXPECT_EQ(tile.top(), 24);
}

TEST(ProviderMark, OnlyTheExactClaudeCodeIdentifierShowsTheSparkle) {
    // The match is exact: another case, a shorter name and a longer name that starts with the
    // identifier all fall back to the terminal mark, as does an empty name.
    const std::pair<const char *, bool> table[] = {
        {"claude-code", true},   {"Claude-Code", false}, {"CLAUDE-CODE", false},
        {"claude-codex", false}, {"claude", false},      {"", false},
        {"codex", false},
    };
    for (const auto &[agent, sparkle] : table) {
        ProviderMark mark(QString::fromLatin1(agent));
        EXPECT_EQ(mark.showsSparkle(), sparkle) << agent;
        EXPECT_EQ(mark.toolTip(), sparkle ? "claude-code" : "terminal agent") << agent;
        EXPECT_EQ(mark.accessibleName(), QStringLiteral("Provider ") + agent);
        EXPECT_EQ(mark.size(), QSize(30, 30));
    }
}

TEST(LookAskBar, TypingReachesTheCallerAndReturnDoesNothingByItself) {
    LookAskBar bar(QString(), QStringLiteral("Ask the assistant to do something"));
    EXPECT_EQ(bar.field()->placeholderText(), "Ask the assistant to do something");
    EXPECT_TRUE(bar.toolTip().startsWith("Queues a follow-up for the selected session"));
    QStringList seen;
    QObject::connect(&bar, &LookAskBar::textChanged, [&](const QString &t) { seen << t; });
    type(bar.field(), "fix");
    // One signal per key, each with the whole text so far.
    EXPECT_EQ(seen, (QStringList{"f", "fi", "fix"}));
    // Nothing is connected to returnPressed yet; the text must survive, so clearing it is left to
    // the caller.
    pressReturn(bar.field());
    EXPECT_EQ(bar.text(), "fix");

    int submits = 0;
    // Connected after the first Return, so only the second one is counted.
    QObject::connect(&bar, &LookAskBar::returnPressed, [&] { ++submits; });
    pressReturn(bar.field());
    EXPECT_EQ(submits, 1);
}

TEST(DemoBadge, SaysDemoAndDemoData) {
    DemoBadge badge;
    EXPECT_EQ(DemoBadge::label(), "DEMO");
    EXPECT_EQ(badge.accessibleName(), "Demo data");
    EXPECT_GT(badge.sizeHint().width(), 16);
}
