/*
 * Builds the search tab and keeps it in step with its sources. A new query, filter or source leads
 * straight to redraw(), while changes in the live stores pass through scheduleRedraw(), which
 * gathers them into one; receipts and sessions change in readSources() alone. redraw() takes the
 * items, searches them, narrows them by the selected chip and updates rows and chips from the
 * result. The live index is cached in assembled_, so code that changes a source must reset it
 * before drawing. The widgets have to exist before the first redraw(), which uses them without
 * checking for null.
 */
#include "Overbrow/Tabs/Search/SearchView.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HeldIndex.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Search/HeldChipButton.h"
#include "Overbrow/Tabs/Search/HeldResultRow.h"
#include "Overbrow/Tabs/TabPageHeader.h"
#include "Overbrow/Tabs/TabSourcePicker.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace overbrow {

namespace {

constexpr int kSidebarWidth = 168;

// The search bar's face: a rounded well of radius 12 with a hairline inside its edge.
class SearchBar : public QWidget {
public:
    SearchBar() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, rect(), 12, TarnwickSurfaces::askBar());
        LookShapes::strokeInside(painter, rect(), 12, TarnwickSurfaces::cardHairline(), 0.5);
    }
};

// A vertical layout without margins, installed on the owner, so the parts inside line up with its
// edges.
QVBoxLayout *column(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

SearchView::SearchView(CaughtStore &caught, QWidget *parent)
    : SearchView(caught, AppStore::shared(), PromptQueue::shared(), HistoryStore::shared(),
                 ReceiptsStore::defaultStore(), parent) {}

// Builds the widgets from top to bottom, then connects the stores, then draws once. Receipts and
// sessions are still empty at that point; they are first read when the tab is shown or refreshed.
SearchView::SearchView(CaughtStore &caught, AppStore &app, PromptQueue &queue,
                       HistoryStore &history, ReceiptsStore receipts, QWidget *parent)
    : QWidget(parent), caught_(caught), app_(app), queue_(queue), history_(history),
      receiptsStore_(std::move(receipts)) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(12);

    const TabPageHeader header = TabPageHeader::make(
        NotchTab::search, app_,
        {QStringLiteral("Search"), QStringLiteral("Search source"),
         QStringLiteral("DEMO is the fixed fixture. LIVE is the shell's real held index (shelf + "
                        "receipts ledger + hook ring + prompt queue + persisted history "
                        "sessions)."),
         QStringLiteral(u"Re-read the receipts ledger and re-derive the persisted history "
                        u"sessions (the other sources are observed live; also re-read on tab open "
                        u"\u2014 no background polling)")},
        [this] { refresh(); });
    picker_ = header.picker;
    refresh_ = header.refresh;
    stack->addWidget(header.header);
    connect(picker_, &TabSourcePicker::modeChanged, this, &SearchView::redraw);

    stack->addWidget(buildField());
    scopeHint_ = new LookLabel(QStringLiteral(u"Sessions, clips, approvals, events, prompts "
                                              u"\u2014 all local"),
                               Look::sans(11), Look::textTertiary());
    scopeHint_->setToolTip(DesktopWords::reword(
        u"The LIVE index covers the shelf, the receipts ledger, the hook ring, the prompt queue "
        u"and the persisted session history \u2014 everything stays on this Mac"));
    stack->addWidget(scopeHint_);

    auto *body = new QHBoxLayout;
    body->setSpacing(16);
    auto *results = new QWidget;
    resultColumn_ = column(results, 8);
    title_ = new LookLabel(AppCopy::Search::recentTitle(), Look::sans(17, QFont::Bold),
                           Look::textPrimary());
    WorkAccessibility::markHeading(title_);
    resultColumn_->addWidget(title_);
    empty_ = new LookLabel(QString(), Look::sans(13), Look::textSecondary());
    empty_->setMaximumLines(0);
    resultColumn_->addWidget(empty_);
    body->addWidget(results, 1, Qt::AlignTop);
    body->addWidget(buildSidebar(), 0, Qt::AlignTop);
    stack->addLayout(body);
    stack->addStretch(1);

    // These three sources announce their changes. The receipts and the history are not connected
    // here, so their changes appear after the next readSources().
    connect(&caught_, &CaughtStore::itemsChanged, this, &SearchView::scheduleRedraw);
    connect(&app_.hookFeed(), &HookFeed::eventsChanged, this, &SearchView::scheduleRedraw);
    connect(&queue_, &PromptQueue::entriesChanged, this, &SearchView::scheduleRedraw);
    redraw();
}

SearchView::~SearchView() = default;

QWidget *SearchView::buildField() {
    auto *bar = new SearchBar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(12);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), 15, Look::textSecondary());
    WorkAccessibility::markDecorative(glass);
    row->addWidget(glass, 0, Qt::AlignVCenter);
    field_ = new QLineEdit;
    plainField(field_, Look::textPrimary());
    field_->setFont(Look::sans(15));
    field_->setPlaceholderText(AppCopy::Search::placeholder());
    field_->setAccessibleName(AppCopy::Search::placeholder());
    // Also sent when the text is set from code, which is why setQuery() needs no redraw of its
    // own.
    connect(field_, &QLineEdit::textChanged, this, &SearchView::redraw);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    clear_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, Look::textTertiary(), 18,
                              QStringLiteral("Clear"));
    clear_->setToolTip(AppCopy::Search::clearHelp());
    connect(clear_, &QAbstractButton::clicked, this, &SearchView::clearQuery);
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *SearchView::buildSidebar() {
    auto *sidebar = new QWidget;
    sidebar->setFixedWidth(kSidebarWidth);
    QVBoxLayout *stack = column(sidebar, 8);
    count_ = new LookLabel(QString(), Look::sans(11, QFont::DemiBold), Look::textTertiary());
    stack->addWidget(count_);
    auto *grid = new QWidget;
    chipGrid_ = new QGridLayout(grid);
    chipGrid_->setContentsMargins(0, 0, 0, 0);
    chipGrid_->setVerticalSpacing(8);
    // Two columns of equal stretch; redraw() places the chips into them from left to right, row by
    // row.
    chipGrid_->setColumnStretch(0, 1);
    chipGrid_->setColumnStretch(1, 1);
    chipGrid_->setColumnMinimumWidth(0, 10);
    chipGrid_->setColumnMinimumWidth(1, 10);
    stack->addWidget(grid);
    return sidebar;
}

TabMode SearchView::source() const {
    return picker_->mode();
}

void SearchView::setSource(TabMode source) {
    // The drawing follows from the picker's modeChanged, which is connected to redraw().
    picker_->setMode(source);
}

QString SearchView::query() const {
    return field_->text();
}

void SearchView::setQuery(const QString &query) {
    field_->setText(query);
}

void SearchView::toggleFilter(const HeldFilter &filter) {
    // Pressing the selected chip again takes the filter off; pressing another replaces it, so at
    // most one filter holds at a time.
    if (selectedFilter_ && *selectedFilter_ == filter)
        selectedFilter_.reset();
    else
        selectedFilter_ = filter;
    redraw();
}

void SearchView::clearQuery() {
    // The filter goes first because clearing a filled field calls redraw() at once, and that pass
    // would still narrow by the old filter.
    selectedFilter_.reset();
    field_->clear();
    field_->setFocus(Qt::OtherFocusReason);
    // Needed when the field was already empty: no textChanged is sent then, and the dropped filter
    // would stay on screen.
    redraw();
}

void SearchView::refresh() {
    readSources();
    redraw();
}

void SearchView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a window restored from its
    // minimised state. It neither reads the sources again nor moves the focus.
    if (event->spontaneous())
        return;
    picker_->publishDemoState();
    readSources();
    redraw();
    field_->setFocus(Qt::OtherFocusReason);
}

// Reads both stores whichever source is selected, and drops the cached index that was built from
// the former rows and sessions.
void SearchView::readSources() {
    receipts_ = receiptsStore_.read().rows;
    sessions_ = history_.sessions({});
    assembled_.reset();
}

// The demo items bypass the cache and leave it alone, so going back to LIVE can use the assembled
// index again if no source has changed meanwhile.
QList<HeldItem> SearchView::items() const {
    if (source() == TabMode::demo)
        return DemoData::heldItems();
    // Typing does not change the sources: the index is assembled again only after they did.
    if (!assembled_)
        assembled_ = HeldIndex::assemble(caught_.items(), receipts_, app_.hookFeed().events(),
                                         queue_.entries(), sessions_);
    return *assembled_;
}

// Takes the same two steps as redraw(), search and then filter, but with the time of this call. It
// uses the selected filter as it stands and doesn't check that a chip for it still exists.
QList<HeldItem> SearchView::filteredResults() const {
    return HeldIndex::applyFilter(HeldIndex::search(items(), query()), selectedFilter_,
                                  QDateTime::currentDateTimeUtc());
}

QString SearchView::sectionTitle() const {
    // A query of nothing but spaces counts as no query and keeps the title for recent items.
    return Text::trimmed(query()).isEmpty() ? AppCopy::Search::recentTitle()
                                            : AppCopy::Search::resultsTitle();
}

bool SearchView::showsScopeHint(const QString &query, const QList<HeldItem> &results) {
    if (Text::trimmed(query).isEmpty())
        return false;
    // A set, so that repeats of one kind count once, and the loop stops at the second kind.
    // Results of kinds A, A, B give true at the third item; A, A, A give false.
    std::set<HeldItem::Kind> kinds;
    for (const HeldItem &item : results) {
        kinds.insert(item.kind);
        if (kinds.size() >= 2)
            return true;
    }
    return false;
}

// Asks for isHidden() and not isVisible(), so the rows are also reported while the tab itself is
// off screen.
QList<HeldResultRow *> SearchView::rows() const {
    QList<HeldResultRow *> shown;
    for (HeldResultRow *row : rowPool_)
        if (!row->isHidden())
            shown.append(row);
    return shown;
}

void SearchView::scheduleRedraw() {
    // Dropped before the check for a pending redraw. A direct redraw(), say from typing, may have
    // filled the cache again since the timer was set, and returning first would leave that
    // outdated index in place.
    assembled_.reset();
    if (redrawPending_)
        return;
    redrawPending_ = true;
    // Runs on a later turn of the event loop, so three signals in a row lead to one redraw. With
    // this view as the context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so that a change arriving during redraw() can schedule another
        // pass.
        redrawPending_ = false;
        redraw();
    });
}

void SearchView::redraw() {
    // One time for chips, filter and rows, so that a count and the results behind it can't fall on
    // different sides of a time limit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<HeldItem> all = items();
    // Counted over all items and not over the search results, so typing alone doesn't change the
    // set of chips.
    const QList<HeldChip> chips = HeldIndex::chips(all, now);
    // A kind's chip goes with its last item (dismissed from the shelf, or another source
    // shown). Its filter would go on hiding every result with no chip left to press again.
    if (selectedFilter_ && std::none_of(chips.cbegin(), chips.cend(), [&](const HeldChip &chip) {
            // With an empty index there are no chips at all, and the filter is dropped then too.
            return chip.filter == *selectedFilter_;
        }))
        selectedFilter_.reset();
    const QString text = query();
    QList<HeldItem> searched = HeldIndex::search(all, text);
    // The hint follows the search alone, before the chip narrows it.
    scopeHint_->setVisible(showsScopeHint(text, searched));
    const QList<HeldItem> results =
        HeldIndex::applyFilter(std::move(searched), selectedFilter_, now);

    // Goes by the untrimmed text: a query of spaces still gives the button something to clear,
    // although the title treats it as blank.
    clear_->setVisible(!text.isEmpty());
    title_->setText(sectionTitle());

    // An empty index is told apart from a search without hits, since only the second can be helped
    // by another query or filter.
    if (all.isEmpty()) {
        empty_->setText(AppCopy::Search::emptyIndex());
        empty_->setToolTip(QStringLiteral("DEMO shows the fixture; LIVE fills as the shell "
                                          "catches, decides, observes and queues"));
    } else if (results.isEmpty()) {
        empty_->setText(AppCopy::Search::noHits());
        empty_->setToolTip(QStringLiteral("Every query token must appear in a title or subtitle"));
    }
    const bool anyRows = !all.isEmpty() && !results.isEmpty();
    empty_->setVisible(!anyRows);

    // The rows are kept and given new items: typing redraws them at every keystroke.
    const qsizetype shown = anyRows ? results.size() : 0;
    // Compared before the loop adds to the pool; afterwards the growth could no longer be seen.
    const bool grown = std::size_t(shown) > rowPool_.size();
    // Row i always shows result i. With 5 rows in the pool and 3 results, the first three get new
    // items and the last two are hidden below; with 8 results, three rows are added at the end of
    // the column.
    for (qsizetype i = 0; i < shown; ++i) {
        if (std::size_t(i) >= rowPool_.size()) {
            auto *row = new HeldResultRow(results.at(i), now);
            rowPool_.push_back(row);
            resultColumn_->addWidget(row);
        } else {
            rowPool_[std::size_t(i)]->setItem(results.at(i), now);
        }
        rowPool_[std::size_t(i)]->show();
    }
    for (std::size_t i = std::size_t(shown); i < rowPool_.size(); ++i)
        rowPool_[i]->hide();

    count_->setText(AppCopy::Search::count(all.size()));
    count_->setAccessibleName(QString::number(all.size()) + QStringLiteral(" held items"));

    // Compared position by position, so a different order counts as a change just as a different
    // chip does. One mismatch rebuilds the whole grid.
    bool sameChips = chips.size() == chips_.size();
    for (qsizetype i = 0; sameChips && i < chips.size(); ++i)
        sameChips = chips_.at(i)->chip() == chips.at(i);
    if (sameChips) {
        // Kept as they are, so that the focus stays on a chip that was just pressed.
        for (HeldChipButton *chip : chips_)
            chip->setSelected(selectedFilter_ && *selectedFilter_ == chip->chip().filter);
    } else {
        for (HeldChipButton *chip : chips_) {
            chipGrid_->removeWidget(chip);
            // Until its deletion the old chip is still a child of the grid's widget, and would
            // show among the new ones if it were not hidden.
            chip->hide();
            // A chip may be the sender: it goes once its press has ended.
            chip->deleteLater();
        }
        chips_.clear();
        for (qsizetype i = 0; i < chips.size(); ++i) {
            // Copied so that the button's action owns its filter; the list of chips ends with this
            // call, but the button lives on.
            const HeldFilter filter = chips.at(i).filter;
            auto *button =
                new HeldChipButton(chips.at(i), selectedFilter_ && *selectedFilter_ == filter,
                                   [this, filter] { toggleFilter(filter); });
            // Two to a row: chip 0 goes to row 0, column 0, and chip 3 to row 1, column 1.
            chipGrid_->addWidget(button, int(i / 2), int(i % 2));
            // Shown at once rather than on the next turn of the loop, with the rows.
            button->show();
            chips_.append(button);
        }
    }
    // The order needs redoing when widgets were added or replaced. Rows that were merely hidden or
    // shown again keep their place in it, and Tab passes over hidden ones.
    if (grown || !sameChips)
        chainFocus();
}

// Links each widget behind the one before it, starting from the clear button. It walks the whole
// pool, including hidden rows, so these are already in place when a later search shows them.
void SearchView::chainFocus() {
    // Rows and chips are made as they are needed: Tab still runs field, rows, chips.
    QWidget *previous = clear_;
    QWidget::setTabOrder(field_, clear_);
    for (HeldResultRow *row : rowPool_) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    for (HeldChipButton *chip : chips_) {
        QWidget::setTabOrder(previous, chip);
        previous = chip;
    }
}

} // namespace overbrow
