// The chips, data blocks, data texts and page cards that the notch pages show their states
// and their verbatim data with.

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/EventNameBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/StateChip.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace overbrow;

namespace {

// The widget drawn over opaque black at scale 1.
QImage render(QWidget &widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A black ground turns translucent fills into fixed opaque colours that overBlack() can
    // predict.
    image.fill(Qt::black);
    // The window background is left out, or the palette's colour would cover the black.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// `color` at `opacity` over opaque black.
QColor overBlack(const QColor &color, double opacity) {
    // Over black the ground adds nothing, so each channel is just scaled: 200 at 0.16 gives 32.
    // The colour's own alpha is not used.
    return QColor(int(std::lround(color.red() * opacity)),
                  int(std::lround(color.green() * opacity)),
                  int(std::lround(color.blue() * opacity)));
}

// Compares red, green and blue separately and leaves alpha out. The small tolerance absorbs
// rounding in blending.
void expectNear(const QColor &actual, const QColor &expected, int tolerance = 2) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << actual.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << actual.name().toStdString();
}

} // namespace

TEST(StateChip, PadsItsTextAndFillsAFaintCapsuleOfItsColour) {
    for (const QString &text : {QStringLiteral("signature valid"), QString()}) {
        StateChip chip(text, Look::doneFill());
        const QFontMetricsF metrics(Look::sans(9, QFont::DemiBold));
        // The hint is the text's advance plus 8 on either side, and the font's height plus 2 above
        // and below, each rounded up. An empty text therefore still gives a chip 16 wide.
        EXPECT_EQ(chip.sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance(text) + 16)),
                                         int(std::ceil(metrics.height() + 4))))
            << text.toStdString();
        EXPECT_EQ(chip.accessibleName(), text);
        // No layout manages this chip, so it has to be given its size before it is drawn.
        chip.resize(chip.sizeHint());
        const QImage image = render(chip);
        // The middle of the left padding shows the capsule's fill alone.
        expectNear(image.pixelColor(4, chip.height() / 2), overBlack(Look::doneFill(), 0.16));
        // The corner lies outside the rounded capsule.
        expectNear(image.pixelColor(0, 0), Qt::black);
    }

    StateChip chip(QStringLiteral("LIVE"), Look::doneFill());
    // Kept to show that setState() makes the chip measure its new, longer text instead of holding
    // on to the first size.
    const QSize before = chip.sizeHint();
    chip.setState(QStringLiteral("unknown sender"), Look::waitFill());
    EXPECT_EQ(chip.text(), "unknown sender");
    EXPECT_EQ(chip.color(), Look::waitFill());
    EXPECT_EQ(chip.accessibleName(), "unknown sender");
    EXPECT_GT(chip.sizeHint().width(), before.width());
}

TEST(EventNameBadge, ShowsTheEventNameInItsDecisionsColour) {
    // Pairs each decision with its expected colour; an event without a decision takes the neutral
    // glacier.
    const struct {
        DecisionState decision;
        QColor color;
    } rows[] = {{DecisionState::allowed, Look::doneFill()},
                {DecisionState::denied, Look::stopFill()},
                {DecisionState::pending, Look::waitFill()},
                {DecisionState::none, Look::glacier()}};
    for (const auto &row : rows) {
        DemoHookEvent event;
        event.name = QStringLiteral("PreToolUse");
        event.decision = row.decision;
        EventNameBadge badge(event);
        EXPECT_EQ(badge.text(), "PreToolUse");
        EXPECT_EQ(badge.color(), row.color) << rawValue(row.decision).toStdString();
        EXPECT_EQ(badge.accessibleName(), "PreToolUse");
    }
    // A default event has no name, so only the chip's padding of 8 + 8 is left.
    DemoHookEvent unnamed;
    EXPECT_EQ(EventNameBadge(unnamed).sizeHint().width(), 16);
}

TEST(DataBlock, SpansItsContainerWithLabelAndNarrowContentAtTheLeadingEdge) {
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // Without margins the block's width can be compared directly with the page's 400.
    column->setContentsMargins(0, 0, 0, 0);
    auto *chip = new StateChip(QStringLiteral("x"), Look::glacier());
    auto *block = new DataBlock(QStringLiteral("ARMOR — DATA"), chip);
    column->addWidget(block);
    // The stretch takes the spare height, so the block is not pulled down to fill the page.
    column->addStretch(1);
    page.resize(400, 80);
    page.show();
    // Lays the page out at once, so the geometry can be read without running the event loop.
    column->activate();

    EXPECT_EQ(block->width(), 400);
    EXPECT_EQ(block->labelView()->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(chip->x(), 8);
    // The block spans the page, but narrow content keeps its own preferred width instead of being
    // stretched.
    EXPECT_EQ(chip->width(), chip->sizeHint().width());
    // The content starts below the top padding of 8, the label's height and a gap of 4.
    EXPECT_EQ(chip->y(), 8 + block->labelView()->height() + 4);
    EXPECT_EQ(block->labelView()->color(), Look::textTertiary());
    // A content without a name of its own is read by the block's label.
    EXPECT_EQ(chip->accessibleName(), "x");
    auto *unnamed = new QWidget;
    DataBlock named(QStringLiteral("RECEIVING INSTRUCTIONS"), unnamed);
    EXPECT_EQ(unnamed->accessibleName(), "RECEIVING INSTRUCTIONS");
    // A new label has to reach the content as well, because the content's name was taken from the
    // old one.
    named.setLabel(QStringLiteral("CAPS WARNINGS"));
    EXPECT_EQ(unnamed->accessibleName(), "CAPS WARNINGS");

    const QImage image = render(*block);
    // 4 above the bottom edge lies inside the padding of 8, where neither label nor content covers
    // the well.
    expectNear(image.pixelColor(block->width() / 2, block->height() - 4), TarnwickSurfaces::well());
    // The hairline runs inside the edge, over the well.
    EXPECT_GT(image.pixelColor(block->width() / 2, 0).red(), TarnwickSurfaces::well().red());
}

TEST(PageCard, FillsTheCardSurfaceWithAHairlineAndAddsNoPadding) {
    EXPECT_EQ(PageRestyle::cardFill(), TarnwickSurfaces::card());
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    // Matches the page's height of 40, so the card fits exactly and no spare height blurs the
    // geometry check.
    content->setFixedHeight(40);
    PageCard *card = pageCard(content, 12);
    column->addWidget(card);
    page.resize(300, 40);
    page.show();
    column->activate();
    EXPECT_EQ(card->content(), content);
    // The content's geometry is in the card's coordinates, so equality with rect() means no
    // padding on any side.
    EXPECT_EQ(content->geometry(), card->rect());
    EXPECT_EQ(card->cornerRadius(), 12);

    QImage image(card->size(), QImage::Format_ARGB32);
    // Starts from the page's colour, so whatever the card leaves unpainted, such as its corners,
    // can be recognised.
    image.fill(TarnwickSurfaces::page());
    // Empty flags draw the card alone, without window background or children, so the content
    // cannot hide the fill.
    card->render(&image, {}, {}, QWidget::RenderFlags());
    expectNear(image.pixelColor(150, 20), PageRestyle::cardFill());
    // The top edge carries the white hairline at 0.06 over the card.
    const QColor edge = image.pixelColor(150, 0);
    EXPECT_GT(edge.red(), 0);
    // White at 0.06 adds about 15 to a dark channel (255 * 0.06), so 20 leaves a little room while
    // a much stronger line would fail. The limit relies on the card's own red being close to zero.
    EXPECT_LT(edge.red(), 20);
    // The corner lies outside the rounded card.
    expectNear(image.pixelColor(0, 0), TarnwickSurfaces::page());
}

TEST(DataText, ShowsTextVerbatimWrapsAnywhereAndCanBeCopied) {
    // The tags and the entity would vanish from the plain text if they were read as rich text. The
    // 300 letters give a run with no place to break.
    const QString markup =
        QStringLiteral("<b>not bold</b> &amp; ") + QString(300, QLatin1Char('x'));
    DataText text(markup, Look::textSecondary(), QStringLiteral("armor"));
    EXPECT_EQ(text.toPlainText(), markup);
    EXPECT_EQ(text.accessibleName(), "armor");
    EXPECT_TRUE(text.isReadOnly());
    EXPECT_TRUE(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    // Click focus lets the mouse select text but keeps the field out of the Tab order.
    EXPECT_EQ(text.focusPolicy(), Qt::ClickFocus);
    // Accepts either a font that asks for fixed pitch or one that resolves to it, since the
    // installed fonts differ between machines.
    EXPECT_TRUE(text.font().fixedPitch() || QFontInfo(text.font()).fixedPitch());
    EXPECT_EQ(text.font().pixelSize(), 10);

    // A run without breaks still wraps: half the width, about twice the lines.
    const int wide = text.heightForWidth(800);
    const int narrow = text.heightForWidth(200);
    EXPECT_GT(narrow, wide);
    text.resize(200, narrow);
    text.selectAll();
    text.copy();
    // Copying returns the source text, with no line breaks added where it wrapped.
    EXPECT_EQ(QApplication::clipboard()->text(), markup);

    // Named by its text when no name is given; a name given later stays.
    DataText plain(QStringLiteral("a1b2"), Look::textSecondary());
    EXPECT_EQ(plain.accessibleName(), "a1b2");
    // While no name was given, the accessible name follows each change of the text.
    plain.setText(QStringLiteral("c3"));
    EXPECT_EQ(plain.accessibleName(), "c3");
    plain.setAccessibleName(QStringLiteral("nonce"));
    plain.setText(QStringLiteral("d4"));
    EXPECT_EQ(plain.accessibleName(), "nonce");

    DataText line(QString(400, QLatin1Char('y')), Look::textTertiary());
    // On one line the height no longer depends on the width, so a layout must not ask for
    // heightForWidth(), and the preferred height equals the least one.
    line.setLines(DataText::Lines::one);
    EXPECT_FALSE(line.hasHeightForWidth());
    EXPECT_EQ(line.sizeHint().height(), line.minimumSizeHint().height());
}

namespace {

// The lines a whole document of the text shows at the width, as the data style lays them out.
QStringList documentLines(const QString &text, const QFont &font, int width) {
    QTextDocument document;
    // The default document margin would narrow the lines and move the wrap points.
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    // Breaks between words where possible and inside a word only when it does not fit on a line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(width);
    (void)document.size(); // lays the whole document out
    // An empty text still has one block with one line, so it yields one empty entry. "two\n"
    // yields two, the second of them empty.
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            // A line's start counts from its own block, so the piece is cut from the block's text
            // and not from the document's.
            const QTextLine line = block.layout()->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
    return lines;
}

} // namespace

TEST(DataText, AKeptTextMeasuresAndShowsItsLinesFromItsHeadAlone) {
    QString json = QStringLiteral(R"({"tool_input":{"command":")");
    for (int i = 0; i < 40; ++i)
        json += QStringLiteral("cargo test --workspace -p crate%1 && ").arg(i);
    json += QStringLiteral(R"("},"tool_name":"Bash"})");
    const QString word = QString(500, QLatin1Char('w'));
    // Covers a long paragraph, every kind of line ending with an empty line between, tabs before
    // an unbreakable word, a text that fits, a trailing line break and no text at all.
    const QStringList texts{
        json,
        QStringLiteral("first\nsecond line\r\nthird\rfourth\n\nsixth"),
        QStringLiteral("a\tb\tc ") + word,
        QStringLiteral("fits"),
        QStringLiteral("two\n"),
        QString(),
    };
    const QFont font = DataText::dataFont(11);
    // Heights are counted in whole pixels per line, so the font's height is rounded up once and
    // then multiplied.
    const int line = int(std::ceil(QFontMetricsF(font).height()));
    for (const QString &text : texts) {
        DataText shown(text, Look::textSecondary());
        shown.setTextFont(font);
        shown.setMaximumLines(3);
        // A scroll area tries widths one point apart, narrowing.
        std::vector<int> widths{480, 333, 200, 97, 40};
        for (int width = 340; width > 300; --width)
            widths.push_back(width);
        for (const int width : widths) {
            const QStringList whole = documentLines(text, font, width);
            const int lines = int(whole.size());
            const QString where = text.left(20) + QStringLiteral(" at ") + QString::number(width);
            // Seven lines give the height of three, two lines the height of two.
            EXPECT_EQ(shown.heightForWidth(width), std::min(lines, 3) * line)
                << where.toStdString();
            // Exactly three lines are not cut; the fourth is the first that makes it so.
            EXPECT_EQ(shown.isCutAt(width), lines > 3) << where.toStdString();
            // The head it holds lays out the same first lines as the whole text.
            shown.resize(width, shown.heightForWidth(width));
            // mid(0, 3) gives fewer entries for shorter texts, so both sides stay comparable
            // without a special case.
            EXPECT_EQ(documentLines(shown.document()->toPlainText(), font, width).mid(0, 3),
                      whole.mid(0, 3))
                << where.toStdString();
        }
    }
}

TEST(DataText, AKeptTextOfAMebibyteHoldsItsHeadAndCopiesWhole) {
    QString text = QStringLiteral(R"({"command":")");
    // Counts QString characters, so the text is at least 1024 * 1024 of them, far more than three
    // lines can show.
    while (text.size() < 1024 * 1024)
        text += QStringLiteral("npm run build -- --verbose ");
    text += QStringLiteral(R"("})");
    DataText shown(text, Look::textSecondary());
    shown.setMaximumLines(3);
    shown.resize(480, shown.heightForWidth(480));
    // Only a small head may be laid out; holding the whole text would give over a million
    // characters here.
    EXPECT_LT(shown.document()->characterCount(), 4096);
    EXPECT_EQ(shown.heightForWidth(480), 3 * int(std::ceil(QFontMetricsF(shown.font()).height())));
    EXPECT_TRUE(shown.isCutAt(480));
    // The preferred width stays at 320 however long the text is, so a long line cannot push its
    // container wide.
    EXPECT_EQ(shown.sizeHint().width(), 320);
    // At five times the width three lines need a longer head. It may grow, but has to stay a small
    // part of the text.
    shown.resize(2400, shown.heightForWidth(2400));
    EXPECT_LT(shown.document()->characterCount(), 16384);
    // text() answers with the whole text although the document holds only its head.
    EXPECT_EQ(shown.text(), text);

    // Selecting everything in the head stands for the whole text when copied, whereas the partial
    // selection below copies just its 12 characters.
    shown.selectAll();
    shown.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    QTextCursor start(shown.document());
    // KeepAnchor leaves the anchor at the start while the position moves, which selects the first
    // 12 characters.
    start.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 12);
    shown.setTextCursor(start);
    shown.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.left(12));
}

TEST(LookShapes, AShapeCopiedFromItsFirstDrawingLooksTheSameAsDrawn) {
    const QRectF card(0, 0, 200, 90);
    // The second offset shows that the shape lands where it is asked for and not at a fixed place.
    for (const QPointF at : {QPointF(0, 0), QPointF(3, 5)}) {
        QImage drawn(240, 120, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::black);
        // Taken before anything is painted. QImage shares its data until one side changes, so this
        // copy stays black.
        QImage copied = drawn;
        {
            // The inner block ends the painter before the pixels of drawn are read.
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            // Fill and hairline drawn one after the other are the reference for the combined call
            // below.
            LookShapes::fill(painter, card.translated(at), 12, PageRestyle::cardFill());
            LookShapes::strokeInside(painter, card.translated(at), 12,
                                     TarnwickSurfaces::cardHairline());
        }
        for (int round = 0; round < 2; ++round) { // drawn, then copied from the first drawing
            // Each round starts from clean black; painting over the last result would blend the
            // translucent hairline twice.
            QImage again = copied;
            QPainter painter(&again);
            painter.setRenderHint(QPainter::Antialiasing);
            LookShapes::fillWithHairline(painter, card.translated(at), 12, PageRestyle::cardFill(),
                                         TarnwickSurfaces::cardHairline());
            // Painting has to be finished before the image is read, and this painter would
            // otherwise live until the end of the round.
            painter.end();
            // Alike but for the rounding of a layer drawn apart and then laid over.
            int worst = 0;
            // Keeps the largest difference of any channel at any pixel, so one misplaced pixel is
            // enough to fail.
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QColor a = again.pixelColor(x, y), b = drawn.pixelColor(x, y);
                    worst =
                        std::max({worst, std::abs(a.red() - b.red()),
                                  std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
                }
            EXPECT_LE(worst, 2) << round;
        }
    }
}

TEST(DataPieces, RenderTogetherForALook) {
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    // The page's own colour lies behind the pieces, so their fills and hairlines appear in the
    // picture against the ground they are meant for.
    palette.setColor(QPalette::Window, TarnwickSurfaces::page());
    page.setPalette(palette);
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->addWidget(new StateChip(QStringLiteral("LIVE"), Look::doneFill()));
    chips->addWidget(new StateChip(QStringLiteral("unknown sender"), Look::waitFill()));
    chips->addWidget(new StateChip(QStringLiteral("EXPIRED"), Look::stopFill()));
    // A chip without text shows the bare capsule beside the named states.
    chips->addWidget(new StateChip(QString(), Look::glacier()));
    DemoHookEvent event;
    event.name = QStringLiteral("PermissionRequest");
    event.decision = DecisionState::pending;
    chips->addWidget(new EventNameBadge(event));
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(new DataBlock(
        QStringLiteral("ARMOR — DATA (rendered verbatim, never parsed)"),
        new DataText(QStringLiteral("-----BEGIN TARNWICK HANDOFF PACKET 6F9C2E1A-----\n") +
                         QString(200, QLatin1Char('a')),
                     Look::textSecondary(), QStringLiteral("armor"))));
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(12, 8, 12, 8);
    innerColumn->addWidget(new LookLabel(QStringLiteral("TASK"), Look::sans(9, QFont::DemiBold),
                                         Look::textTertiary()));
    innerColumn->addWidget(
        new DataText(QStringLiteral("Wire the peek limiter into the wing"), Look::textSecondary()));
    column->addWidget(pageCard(inner, 12));
    // The width is fixed and the height comes from the layout's hint, which is read only after all
    // the pieces are in.
    page.resize(420, page.sizeHint().height());
    page.show();
    column->activate();
    // OVERBROW_TEST_BINARY_DIR has to be set for the picture to land below that directory.
    const QString folder = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/design-renders";
    // Saving does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    // Only the saving is checked; how the pieces look together is left to whoever opens the
    // picture.
    EXPECT_TRUE(page.grab().save(folder + "/data-pieces.png"));
}
