// Renders the page pieces and the brand marks offscreen, fails on any warning Qt reports
// while doing so, and leaves the pictures in the build folder for a look by eye.

#include "Overbrow/Design/DemoBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/LookBannerCard.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookStatusLine.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/ProviderMark.h"
#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Design/TarnwickGlyph.h"
#include "Overbrow/Design/TarnwickMark.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// A Qt message handler is a plain function that can carry no state, so the messages gathered by
// collect reach the fixture through this list. It is emptied before each test.
QStringList g_warnings;

// Keeps warnings and anything more serious, and drops debug and info messages. Nothing is passed
// on to the previous handler, so the text is seen only in the failure message of TearDown.
void collect(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// A plain coloured ground for the pieces. Qt paints a parent before its children, so the fill lies
// under them.
class Page : public QWidget {
public:
    explicit Page(QColor background) : background_(std::move(background)) {}

protected:
    // The temporary painter ends with the statement, so it is no longer active on the page when
    // the children paint.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), background_); }

private:
    QColor background_;
};

// Uses the folder named by the environment variable, or the system's temporary folder if that is
// unset or empty. mkpath also creates missing parents and succeeds when the folder is already
// there, so each call may repeat it.
QString outputFolder() {
    const QByteArray build = qgetenv("OVERBROW_TEST_BINARY_DIR");
    const QString root = build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build);
    const QString folder = root + QStringLiteral("/design-renders");
    QDir().mkpath(folder);
    return folder;
}

// The page must have a layout, which is used without a check. A picture that cannot be saved fails
// the test but does not stop it, and the image is returned all the same.
QImage renderAndSave(QWidget &page, int width, const QString &name) {
    // heightForWidth is -1 when nothing in the layout depends on its width; the size hint's height
    // is used then.
    page.resize(width, page.heightForWidth(width) > 0 ? page.heightForWidth(width)
                                                      : page.sizeHint().height());
    page.layout()->activate();
    // Twice the pixels at a ratio of 2: a page 560 wide becomes 1120 pixels across while its
    // coordinates stay the same. Without the ratio the page would fill only the top left quarter.
    QImage image(page.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory, which would show wherever the page paints nothing.
    image.fill(Qt::transparent);
    page.render(&image);
    EXPECT_TRUE(image.save(outputFolder() + "/" + name + ".png")) << name.toStdString();
    return image;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before the handler goes in, so that a message from an earlier test cannot fail
        // this one.
        g_warnings.clear();
        previous_ = qInstallMessageHandler(collect);
    }
    void TearDown() override {
        // The previous handler goes back first, so it is restored even when the check below fails.
        // The test body has ended by now and its page is destroyed, so warnings from taking the
        // widgets down are caught too.
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join("\n").toStdString();
    }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(RenderTest, PagePieces) {
    Page page(TarnwickSurfaces::page());
    // The layout belongs to the page, and widgets added to it become the page's children, so the
    // page deletes them all when the test ends.
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(20);

    // The header takes a single trailing widget, so the two buttons are wrapped in one, without
    // margins that would add to the header's own spacing.
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    actionRow->addWidget(
        new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [] {}));
    actionRow->addWidget(new LookPrimaryButton(QStringLiteral("Export"), [] {}));
    column->addWidget(new LookPageHeader(
        QStringLiteral("Ledger"), true, [] {}, actions));
    // No callback is given, so this header shows the disabled back button beside a long title.
    column->addWidget(new LookPageHeader(
        QStringLiteral("A page title long enough that it has to be truncated at the end"), true));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(new LookPrimaryButton(QStringLiteral("Open the notch's Agents tab"),
                                             QStringLiteral("arrow.turn.down.right"), [] {}));
    buttons->addWidget(new LookPrimaryButton(QStringLiteral("Next"), [] {}));
    buttons->addWidget(
        new LookGhostPill(QStringLiteral("Back"), QStringLiteral("chevron.left"), [] {}));
    auto *disabled = new LookGhostPill(QStringLiteral("Disabled"), [] {});
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    // The stretch takes the spare width, so the buttons stay together at the left.
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(new LookEmptyState(
        QStringLiteral("tray"), Look::textTertiary(), QStringLiteral("Nothing waiting"),
        QStringLiteral("Snoozed items stay hidden until their date. The list fills again as "
                       "agents ask for your decision, one held request at a time.")));
    column->addWidget(new LookBannerCard(
        QStringLiteral("shield.lefthalf.filled"), Look::glacier(),
        QStringLiteral("Policy loaded from its file"),
        QStringLiteral("Five rules and four protected paths apply to every agent session on "
                       "this Mac; edits take effect for the next request that an agent makes "
                       "and the previous policy stays in the ledger."),
        new LookPrimaryButton(QStringLiteral("Edit"), QStringLiteral("pencil"), [] {})));

    auto *statuses = new QHBoxLayout;
    statuses->setSpacing(24);
    statuses->addWidget(new LookStatusLine(QStringLiteral("Listening"), true));
    statuses->addWidget(new LookStatusLine(QStringLiteral("Sink off"), false));
    statuses->addStretch(1);
    column->addLayout(statuses);

    auto *marks = new QHBoxLayout;
    marks->setSpacing(12);
    marks->addWidget(new ProviderMark(QStringLiteral("claude-code")));
    marks->addWidget(new ProviderMark(QStringLiteral("codex")));
    marks->addWidget(new DemoBadge);
    marks->addStretch(1);
    column->addLayout(marks);
    // One bar shows its placeholder and the next one its text.
    column->addWidget(
        new LookAskBar(QString(), QStringLiteral("Ask the assistant to do something")));
    column->addWidget(new LookAskBar(QStringLiteral("run the tests again"), QString()));

    const QImage image = renderAndSave(page, 560, QStringLiteral("page-pieces"));
    EXPECT_FALSE(image.isNull());
}

TEST_F(RenderTest, BrandMarkAndGlyph) {
    Page page(TarnwickBrand::cream());
    auto *row = new QHBoxLayout(&page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new TarnwickMark(34));
    row->addWidget(new TarnwickMark(18));
    row->addWidget(new TarnwickGlyph(34, TarnwickGlyph::accent()));
    row->addWidget(new TarnwickGlyph(20, TarnwickGlyph::accent()));
    row->addWidget(new TarnwickGlyph(8, Qt::black));
    row->addStretch(1);
    // The returned image is not needed, since saving is already checked inside.
    renderAndSave(page, 240, QStringLiteral("brand"));

    // Asks for 18 points at a ratio of 4, that is up to 72 pixels a side. This image comes from
    // the glyph's own function and not from a page, so it is saved here.
    const QImage menuBar = TarnwickGlyph::menuBarImage(18).pixmap(QSize(18, 18), 4.0).toImage();
    EXPECT_TRUE(menuBar.save(outputFolder() + "/menu-bar-glyph.png"));
}
