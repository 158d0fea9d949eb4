/*
 * Draws a WorkBoard as a column of text rows on a dark background and turns clicks on them into
 * calls of the callbacks given at construction. A new board goes through setBoard to rebuild,
 * which throws the old rows away and makes the column anew from board_; no row is updated in
 * place. The board's phase picks what is shown, and only the loaded phase goes on to the attention
 * and work rows. Those rows carry their own copy of the entry they stand for, so a click does not
 * look into board_ again.
 */
#include "Overbrow/Work/Glance/WorkNotchGlance.h"

#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Opacity runs from 0 (clear) to 1 (solid): white(0.5) lets half of the background through.
QColor white(qreal opacity) {
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace

WorkNotchGlance::WorkNotchGlance(WorkBoard board,
                                 std::function<void(const WorkAttention &)> openAttention,
                                 std::function<void(const WorkItem &)> openItem,
                                 std::function<void()> openNeedsYou, std::function<void()> openAll,
                                 QColor secondary, QWidget *parent)
    : QWidget(parent), board_(std::move(board)), openAttention_(std::move(openAttention)),
      openItem_(std::move(openItem)), openNeedsYou_(std::move(openNeedsYou)),
      openAll_(std::move(openAll)), secondary_(secondary) {
    // The column has to exist before rebuild(), which empties and refills it.
    root_ = WorkLayout::column(this, 7);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rebuild();
}

void WorkNotchGlance::setBoard(WorkBoard board) {
    // An equal board leaves the widgets alone, so a row keeps its keyboard focus and a press in
    // progress.
    if (board == board_)
        return;
    board_ = std::move(board);
    rebuild();
}

QString WorkNotchGlance::unreachableTitle(const WorkBoard &board) {
    // The limit is recognised by how the displayed message starts: "Today's limit is used up"
    // gives the first title, any other message the second. The match minds case and the straight
    // apostrophe, so a change to that wording has to be made here too.
    if (TarnwickViewerCopy::display(board.phase.message).startsWith(QStringLiteral("Today's ")))
        return QStringLiteral("Daily limit reached");
    return QStringLiteral("Viewer unavailable");
}

void WorkNotchGlance::rebuild() {
    // Takes items from the front until the layout is empty. The stretch at the end has no widget,
    // so only its item is deleted.
    while (QLayoutItem *item = root_->takeAt(0)) {
        // Deleted later rather than now: a row's click may lead to setBoard() while that button is
        // still handling the click.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // A layout item does not own its widget, so each of the two is deleted separately.
        delete item;
    }
    switch (board_.phase.kind) {
    case WorkPhase::Kind::connecting:
        root_->addWidget(text(QStringLiteral("Connecting to Tarnwick…"), secondary_, 1));
        break;
    case WorkPhase::Kind::unreachable:
        root_->addWidget(text(unreachableTitle(board_), Qt::white, 1));
        root_->addWidget(text(board_.unreachableText(), secondary_, 0));
        break;
    case WorkPhase::Kind::noWork:
        root_->addWidget(text(board_.isWorkspaceKnown ? QStringLiteral("No open work")
                                                      : QStringLiteral("No work yet"),
                              secondary_, 1));
        break;
    case WorkPhase::Kind::loaded:
        loaded();
        break;
    }
    // The rows sit at the top. A stretch rather than the layout's own alignment: an aligned
    // layout is placed at its one-line preferred height, which cuts wrapped questions short.
    root_->addStretch(1);
    // The number and height of the rows may have changed, so the layout around this widget has to
    // ask for its size again.
    updateGeometry();
}

void WorkNotchGlance::loaded() {
    root_->addWidget(heading(QStringLiteral("NEEDS YOU"), 0));
    if (!board_.attentionComplete)
        root_->addWidget(text(QStringLiteral("This list may be incomplete."), secondary_, 0));
    // Only a complete list can say that nothing needs the user. An empty, incomplete one shows
    // just the warning above.
    if (board_.attentionComplete && board_.attention.isEmpty())
        root_->addWidget(text(QStringLiteral("✓  Nothing needs you"), secondary_, 1));
    // At most two entries are shown: of five, the first two get rows.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, board_.attention.size()); ++i)
        root_->addWidget(attentionRow(board_.attention[i]));
    if (const auto more = board_.moreAttentionLink())
        root_->addWidget(link(*more, openNeedsYou_));
    // Room for three; the link under them counts the rest.
    const QList<WorkItem> pinned = board_.glanceItems().mid(0, 3);
    if (!pinned.isEmpty()) {
        root_->addWidget(heading(QStringLiteral("WORK"), 5));
        for (const WorkItem &item : pinned)
            root_->addWidget(workRow(item));
    }
    // Tested apart from the pinned rows, so the link can appear even when there are none and the
    // heading is left out.
    if (const auto more = board_.moreWorkLink())
        root_->addWidget(link(*more, openAll_));
}

QWidget *WorkNotchGlance::heading(const QString &title, int top) {
    QFont font = WorkFont::system(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    auto *label = new WorkClampedText(title, font, fixedColor(white(0.5)), 1);
    // With no gap to add, the label goes in as it is. Otherwise a box carries the gap as its top
    // margin, as the 5 for "WORK" does.
    if (top == 0)
        return label;
    auto *box = new QWidget;
    auto *column = WorkLayout::column(box, 0, QMargins(0, top, 0, 0));
    column->addWidget(label);
    return box;
}

QWidget *WorkNotchGlance::text(const QString &value, QColor color, int maxLines) {
    return new WorkClampedText(value, std::nullopt, fixedColor(color), maxLines);
}

QWidget *WorkNotchGlance::link(const QString &title, std::function<void()> action) {
    auto *button = new WorkGlanceButton(std::nullopt, std::nullopt, 0);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(text(title + QStringLiteral(" →"), secondary_, 1));
    row->addStretch(1);
    // Sealed once the contents are in place, here as in the two kinds of row below.
    button->seal();
    button->setFocusRingColor(fixedColor(white(0.85)));
    button->setAccessibleName(title + QStringLiteral(" →"));
    // The action is copied into the handler, and an empty one is skipped, because calling an empty
    // std::function throws.
    connect(button, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    return button;
}

QWidget *WorkNotchGlance::attentionRow(const WorkAttention &entry) {
    auto *button =
        new WorkGlanceButton(fixedColor(attentionFill()), fixedColor(attentionStroke()), 9);
    auto *column = WorkLayout::column(button, 3, QMargins(10, 10, 10, 10));
    column->addWidget(new WorkClampedText(entry.title, WorkFont::system(12, QFont::DemiBold),
                                          fixedColor(Qt::white), 1));
    // Without a question the row is the title alone, with no blank line under it.
    if (!entry.question.isEmpty())
        column->addWidget(
            new WorkClampedText(entry.question, std::nullopt, fixedColor(questionColor()), 2));
    button->seal();
    button->setFocusRingColor(fixedColor(white(0.85)));
    // The words are child widgets and the button is given no text, so the name has to be set for
    // screen readers: "Fix login" with the question "Which branch?" reads "Fix login, Which
    // branch?".
    button->setAccessibleName(entry.question.isEmpty()
                                  ? entry.title
                                  : entry.title + QStringLiteral(", ") + entry.question);
    // The entry is captured by value: a reference into board_ would dangle once setBoard()
    // replaces the board.
    connect(button, &QAbstractButton::clicked, this, [this, entry] {
        if (openAttention_)
            openAttention_(entry);
    });
    return button;
}

QWidget *WorkNotchGlance::workRow(const WorkItem &item) {
    auto *button = new WorkGlanceButton(std::nullopt, std::nullopt, 0);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    // The title takes all the spare width and the state below keeps its fixed size, so a long
    // title is what gets cut.
    row->addWidget(new WorkClampedText(item.title, std::nullopt, fixedColor(white(0.85)), 1), 1);
    row->addSpacing(8);
    auto *state = new QLabel(item.statusText);
    // A QLabel guesses the format by default and would render a state that looks like markup.
    state->setTextFormat(Qt::PlainText);
    state->setFont(WorkFont::system(11));
    QPalette palette = state->palette();
    palette.setColor(QPalette::WindowText, TarnwickBrand::gold());
    state->setPalette(palette);
    state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(state);
    button->seal();
    button->setFocusRingColor(fixedColor(white(0.85)));
    button->setAccessibleName(item.title + QStringLiteral(", ") + item.statusText);
    connect(button, &QAbstractButton::clicked, this, [this, item] {
        if (openItem_)
            openItem_(item);
    });
    return button;
}

} // namespace overbrow
