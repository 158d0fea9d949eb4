/*
 * Builds the search row once and redraws the area below it from the controller's model after each
 * change. Return, Search and Refresh all go through search() to the controller, whose modelChanged
 * signal leads back to render(), which sets the pills and swaps in the widget made by content().
 * The controller is made in the first showEvent(); until then the page draws a default model and a
 * search does nothing.
 */
#include "Overbrow/Desktop/RecallPage.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerFailureBlock.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/RecallController.h"
#include "Overbrow/LedgerViewer/LedgerReadCopy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using LedgerPieces::Select;

QLabel *stateLine(const QString &text) {
    return LedgerPieces::text(text, 12, QFont::Normal, Look::textSecondary());
}

} // namespace

RecallPage::RecallPage(MakeController makeController, QWidget *parent)
    : QWidget(parent), makeController_(std::move(makeController)) {
    setAccessibleName(QStringLiteral("Recall"));
    QVBoxLayout *layout = LedgerPieces::pageColumn(this);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = LedgerPieces::field(placeholder, 13);
    field_->setAccessibleName(placeholder);
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(field_->text()); });
    search_ = new LookGhostPill(QStringLiteral("Search"), QStringLiteral("magnifyingglass"),
                                [this] { search(field_->text()); });
    refresh_ =
        new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [this] {
            if (!controller_)
                return;
            // The last completed search, not the text now typed.
            if (const auto query = controller_->model().refreshQuery())
                search(*query);
        });
    // As tall as the pills beside it, so that the row reads as one line.
    field_->setFixedHeight(std::max(field_->sizeHint().height(), search_->sizeHint().height()));
    row->addWidget(field_, 1, Qt::AlignVCenter);
    row->addWidget(search_, 0, Qt::AlignVCenter);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    content_ = new LedgerContentSlot(layout->parentWidget(), layout);
    LedgerPieces::addFooter(layout, footnote);
    // Gives the page its resting content while there is no controller yet.
    render();
}

RecallPage::~RecallPage() = default;

void RecallPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A show event comes each time the page is shown again. Leaving here keeps the one controller,
    // with its last results, and avoids a second connection that would render twice per change.
    if (controller_)
        return;
    controller_ = makeController_ ? makeController_() : RecallController::make();
    connect(controller_.get(), &RecallController::modelChanged, this, &RecallPage::render);
    // The controller may come from makeController_ with a model already filled, and no signal has
    // announced that to this page.
    render();
}

void RecallPage::search(const QString &text) {
    if (controller_)
        controller_->search(text);
}

void RecallPage::render() {
    const RecallModel model = controller_ ? controller_->model() : RecallModel();
    // Only the pill is held back during a search. Return in the field still calls search(), and
    // the answer to the older search is then dropped by the controller.
    search_->setEnabled(!model.isSearching());
    refresh_->setEnabled(model.refreshQuery().has_value());
    content_->replace(content());
}

QWidget *RecallPage::content() {
    // The phase is copied, so the pointers taken from it below stay valid until the method
    // returns.
    const RecallModel::Phase phase =
        controller_ ? controller_->model().phase : RecallModel::Phase();
    if (const auto *searching = std::get_if<RecallModel::Searching>(&phase))
        return stateLine(QStringLiteral("Searching for \u201C") + searching->query +
                         QStringLiteral("\u201D\u2026"));
    if (const auto *failed = std::get_if<RecallModel::Failed>(&phase))
        return new LedgerFailureBlock(
            LedgerReadCopy::failure(failed->reason, controller_->base(), QStringLiteral("recall")),
            LedgerFailureBlock::pageStyle());
    const auto *results = std::get_if<RecallModel::Results>(&phase);
    // What is left is the resting phase, before a first search.
    if (!results)
        return stateLine(RecallModel::blankQueryLine);
    if (results->hits.isEmpty())
        return stateLine(RecallModel::noMatchesLine(results->query));
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 6);
    layout->addWidget(
        stateLine(RecallModel::resultsLine(int(results->hits.size()), results->mayHaveMore)));
    for (const RecallHit &hit : results->hits)
        layout->addWidget(hitRow(hit));
    return box;
}

QWidget *RecallPage::hitRow(const RecallHit &hit) {
    auto *row = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(row, 2, 0, 4);
    layout->addWidget(
        LedgerPieces::text(hit.title, 13, QFont::DemiBold, Look::textPrimary(), Select::yes));
    // A hit of type "decision" matched in its title reads "decision · tier · matched in title · "
    // and then the line that says whether it is current.
    const QString meta = hit.objectType + QStringLiteral(" \u00B7 ") + hit.tierLabel() +
                         QStringLiteral(" \u00B7 matched in ") + hit.matchedField +
                         QStringLiteral(" \u00B7 ") + RecallModel::currentLine(hit);
    // The whole line changes colour for a hit that is not the current revision, so that it stands
    // out among the others.
    layout->addWidget(LedgerPieces::text(meta, 11, QFont::Normal,
                                         hit.current ? Look::textTertiary() : Look::waitFill()));
    if (!hit.snippet.isEmpty())
        layout->addWidget(
            LedgerPieces::text(hit.snippet, 12, QFont::Normal, Look::textSecondary(), Select::yes));
    // The ids can be selected for copying. Hit f1 of investigation i2 reads "f1 · investigation
    // i2"; without an investigation it is the bare id.
    QString ids = hit.id;
    if (hit.investigationId)
        ids += QStringLiteral(" \u00B7 investigation ") + *hit.investigationId;
    layout->addWidget(
        LedgerPieces::text(ids, 10, QFont::Normal, Look::textTertiary(), Select::yes));
    return row;
}

} // namespace overbrow
