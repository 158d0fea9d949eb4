/*
 * Builds the compact board as a column of child widgets: header, content for the board's phase,
 * divider and footer. A different board or a switch between light and dark discards all of these
 * and builds them again, so no child is ever updated in place. Clicks go to the host's callbacks,
 * which may be empty, and carry copies of the entries they concern, because the board can be
 * replaced while a card is still alive. The width is fixed and the height follows the content.
 */
#include "Overbrow/Work/Glance/WorkGlanceView.h"

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Calls a callback that the host may have left empty.
template <typename F, typename... Args> void call(const F &f, Args &&...args) {
    // Calling an empty std::function throws, so an action the host did not set is simply skipped.
    if (f)
        f(std::forward<Args>(args)...);
}

// A hairline across the full width.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), WorkColor::line.current());
    }
};

// Gives a view padding; a view that does not fill the width keeps to the leading edge.
QWidget *padded(QWidget *view, QMargins margins, bool fill = true) {
    // The box starts without a parent and gets one when the caller adds it to a layout; addWidget
    // moves the view into the box.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    row->addWidget(view);
    // The stretch takes the spare width, so the view stays at its natural width.
    if (!fill)
        row->addStretch(1);
    return box;
}

} // namespace

WorkGlanceView::WorkGlanceView(WorkBoard board, WorkGlanceActions actions, QWidget *parent)
    : QWidget(parent), board_(std::move(board)), actions_(std::move(actions)),
      dark_(WorkColor::isDarkAppearance()) {
    setFixedWidth(glanceWidth);
    setAccessibleName(QStringLiteral("Tarnwick"));
    // The column has to exist before rebuild, which empties and refills it. dark_ is already set,
    // so a later palette change has something to compare with.
    root_ = WorkLayout::column(this, 0);
    rebuild();
}

void WorkGlanceView::setBoard(WorkBoard board) {
    // Equal boards leave the widgets alone, which keeps keyboard focus and a half-finished press
    // intact.
    if (board == board_)
        return;
    board_ = std::move(board);
    rebuild();
}

QString WorkGlanceView::unreachableTitle(const WorkBoard &board) {
    // The test is on the text display() returns, and the prefix has to match exactly, with its
    // straight apostrophe and trailing space.
    if (TarnwickViewerCopy::display(board.phase.message).startsWith(QStringLiteral("Today's ")))
        return QStringLiteral("Daily limit reached");
    return QStringLiteral("Tarnwick isn’t reachable");
}

void WorkGlanceView::rebuild() {
    // takeAt(0) moves the remaining items up, so the loop ends when the column is empty. It also
    // hands over the layout item, which is deleted here apart from its widget.
    while (QLayoutItem *item = root_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    root_->addWidget(header());
    root_->addWidget(content());
    root_->addWidget(new Divider);
    root_->addWidget(footer());
    // The new content may be taller or shorter, so the parent layout is told and the view resizes
    // itself to fit.
    updateGeometry();
    adjustSize();
}

void WorkGlanceView::changeEvent(QEvent *event) {
    // Views made for the old appearance are made again; the popup gets the change as a
    // window, a host's child as a palette change.
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        // One switch can bring both events; the second finds dark_ already updated and does not
        // rebuild again. Palette changes that stay light or stay dark are ignored too.
        if (WorkColor::isDarkAppearance() != dark_) {
            dark_ = WorkColor::isDarkAppearance();
            rebuild();
        }
    }
    QWidget::changeEvent(event);
}

void WorkGlanceView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

QWidget *WorkGlanceView::header() {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(19, 19, 19, 12);
    row->setSpacing(10);
    row->addWidget(new WorkBrandMark(30));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new WorkLabel(QStringLiteral("Tarnwick"), 14, QFont::Bold, WorkColor::ink));
    QString subtitle;
    // Sample data is announced even when the board also knows a workspace name.
    if (board_.isSample)
        subtitle = QStringLiteral("Sample data · nothing is saved");
    else if (board_.isWorkspaceKnown)
        subtitle = board_.workspaceName;
    else
        subtitle = QStringLiteral("Your work, close at hand");
    texts->addWidget((new WorkLabel(subtitle, 11, QFont::Normal, WorkColor::faint))->elided());
    row->addLayout(texts, 1);

    auto *gear =
        new WorkGlanceButton(dynamicColor(WorkColor::card), dynamicColor(WorkColor::line), 8);
    gear->setFixedSize(29, 29);
    auto *gearRow = new QHBoxLayout(gear);
    gearRow->setContentsMargins(0, 0, 0, 0);
    // The symbol is handed a finished colour, not a source, so it keeps the old shade until a
    // rebuild makes a new one.
    gearRow->addWidget(new SymbolView(QStringLiteral("gearshape"), 13, WorkColor::muted.current()),
                       0, Qt::AlignCenter);
    // Sealed once the symbol is inside, so that a click on the symbol reaches the button. The
    // accessible name is then all a screen reader has to go on.
    gear->seal();
    gear->setAccessibleName(QStringLiteral("Settings"));
    // The action is looked up in actions_ at the moment of the click.
    connect(gear, &QAbstractButton::clicked, this, [this] { call(actions_.settings); });
    row->addWidget(gear);
    return box;
}

QWidget *WorkGlanceView::content() {
    QWidget *inner = nullptr;
    // Each phase has to set inner, as padded() puts it straight into a layout.
    switch (board_.phase.kind) {
    case WorkPhase::Kind::connecting: {
        inner = new QWidget;
        auto *column = WorkLayout::column(inner, 8, QMargins(7, 7, 7, 7));
        column->addWidget(new WorkSectionLabel(QStringLiteral("Connecting to Tarnwick…")));
        for (int i = 0; i < 2; ++i) {
            auto *block = new WorkFrame(WorkColor::sidebar, std::nullopt, 9);
            block->setFixedHeight(46);
            block->setObjectName(QStringLiteral("workGlancePlaceholder"));
            // The grey blocks only hold space while connecting, so they are kept out of what
            // assistive tools read.
            WorkAccessibility::markDecorative(block);
            column->addWidget(block);
        }
        break;
    }
    case WorkPhase::Kind::unreachable:
        inner =
            new WorkBlank(QStringLiteral("⌁"), unreachableTitle(board_), board_.unreachableText(),
                          QStringLiteral("Try again"), [this] { call(actions_.retry); });
        break;
    case WorkPhase::Kind::noWork:
        // The blank view draws the brand mark for this glyph.
        if (board_.isWorkspaceKnown)
            inner =
                new WorkBlank(QStringLiteral("❦"), QStringLiteral("No open work"),
                              QStringLiteral("Open the window to see what this workspace "
                                             "recorded."),
                              QStringLiteral("Open Tarnwick"), [this] { call(actions_.openAll); });
        else
            inner = new WorkBlank(QStringLiteral("❦"), QStringLiteral("No work yet"),
                                  QStringLiteral("Start with a question or something you want "
                                                 "to change."),
                                  std::nullopt, [this] { call(actions_.openAll); });
        break;
    case WorkPhase::Kind::loaded:
        inner = loaded();
        break;
    }
    // With 12 on both sides, the content is 382 - 24 = 358 wide.
    return padded(inner, QMargins(12, 0, 12, 13));
}

QWidget *WorkGlanceView::loaded() {
    auto *box = new QWidget;
    auto *column = WorkLayout::column(box, 9);
    std::optional<QString> waiting;
    // The count is shown only for a complete list, since a partial one would give too low a
    // number. It counts every entry, not just the cards: five entries read "5 waiting" above two
    // cards.
    if (board_.attentionComplete && !board_.attention.isEmpty())
        waiting = QString::number(board_.attention.size()) + QStringLiteral(" waiting");
    column->addWidget(
        padded(new WorkSectionLabel(QStringLiteral("Needs you"), waiting), QMargins(7, 0, 7, 0)));
    // An incomplete list gets this warning and still shows the cards it has. If it is empty, the
    // warning stands alone, because "Nothing needs you" could be untrue.
    if (!board_.attentionComplete)
        column->addWidget(new WorkBanner(
            QStringLiteral("This list may be incomplete. Open the window to check.")));
    if (board_.attentionComplete && board_.attention.isEmpty())
        column->addWidget(new WorkBlank(QStringLiteral("✓"), QStringLiteral("Nothing needs you"),
                                        QStringLiteral("Your work is carrying on.")));
    // At most two cards: five entries give two, one entry gives one, none gives none.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, board_.attention.size()); ++i)
        column->addWidget(attentionCard(board_.attention[i]));
    if (const auto link = board_.moreAttentionLink())
        column->addWidget(moreLink(*link, [this] { call(actions_.openNeedsYou); }));

    // The glance has room for three; the link under them counts the rest.
    const QList<WorkItem> pinned = board_.glanceItems().mid(0, 3);
    // Without items the heading is left out along with the rows.
    if (!pinned.isEmpty()) {
        column->addWidget(
            padded(new WorkSectionLabel(board_.isSample ? QStringLiteral("Pinned work")
                                                        : QStringLiteral("Open work")),
                   QMargins(7, 4, 7, 0)));
        auto *rows = new QWidget;
        auto *stack = WorkLayout::column(rows, 0);
        // Each row's callback captures its own copy of the item, because pinned ends with this
        // method and board_ may be replaced before the click.
        for (const WorkItem &item : pinned) {
            // The row hands back the board's own entry.
            stack->addWidget(new WorkRow(item, [this, item] { call(actions_.openItem, item); }));
        }
        column->addWidget(rows);
    }
    if (const auto link = board_.moreWorkLink())
        column->addWidget(moreLink(*link, [this] { call(actions_.openAll); }));
    return box;
}

QWidget *WorkGlanceView::attentionCard(const WorkAttention &entry) {
    // Builds one clickable card: avatar on the left, then the title on up to two lines, the
    // question on up to three, and a prompt line. Height follows the text, as nothing here is
    // fixed.
    auto *card = new WorkGlanceButton(dynamicColor(WorkColor::attention),
                                      dynamicColor(WorkColor::attentionLine), 10);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new WorkAvatar(entry.title, 34), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(new WorkClampedText(entry.title, WorkFont::system(12, QFont::Bold),
                                         dynamicColor(WorkColor::ink), 2));
    // An empty question adds no widget, so it leaves no gap of spacing between title and prompt.
    if (!entry.question.isEmpty())
        texts->addWidget(new WorkClampedText(entry.question, WorkFont::system(11),
                                             dynamicColor(WorkColor::dynamic(0x756457)), 3));
    texts->addWidget(new WorkLabel(QStringLiteral("Review the question  →"), 11, QFont::Bold,
                                   WorkColor::accentText));
    row->addLayout(texts, 1);
    // Has to follow addLayout, which makes the labels children of the card; before that, seal()
    // would not find them.
    card->seal();
    // The sealed labels are no longer read one by one, so the name joins them, as in "Title,
    // Question".
    card->setAccessibleName(entry.question.isEmpty()
                                ? entry.title
                                : entry.title + QStringLiteral(", ") + entry.question);
    // The entry is captured by value, since the parameter refers into board_'s list, which
    // setBoard can replace.
    connect(card, &QAbstractButton::clicked, this,
            [this, entry] { call(actions_.openAttention, entry); });
    return card;
}

QWidget *WorkGlanceView::moreLink(const QString &text, std::function<void()> action) {
    auto *link =
        new WorkTextButton(text + QStringLiteral(" →"), 11, QFont::Normal, WorkColor::muted);
    link->setAccessibleName(link->text());
    // The action is copied into the connection, so it outlives this call.
    connect(link, &QAbstractButton::clicked, this, [action] { call(action); });
    // Passing false keeps the link at its text's width, so the empty space beside it is not
    // clickable.
    return padded(link, QMargins(7, 0, 7, 0), false);
}

QWidget *WorkGlanceView::footer() {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(18, 12, 18, 12);
    auto *all =
        new WorkTextButton(QStringLiteral("All work  ↗"), 11, QFont::Normal, WorkColor::muted);
    all->setAccessibleName(all->text());
    connect(all, &QAbstractButton::clicked, this, [this] { call(actions_.openAll); });
    row->addWidget(all);
    row->addStretch(1);
    // While the service is unreachable, the footer offers only "All work".
    if (board_.phase.kind != WorkPhase::Kind::unreachable) {
        auto *newWork = new WorkButton(board_.isSample ? QStringLiteral("＋  New work")
                                                       : QStringLiteral("＋  New workspace"),
                                       WorkButtonStyle::Kind::dark);
        newWork->setAccessibleName(newWork->text());
        connect(newWork, &QAbstractButton::clicked, this, [this] { call(actions_.newWork); });
        row->addWidget(newWork);
    }
    return box;
}

} // namespace overbrow
