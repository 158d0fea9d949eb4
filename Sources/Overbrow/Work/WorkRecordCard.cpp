/*
 * Builds the panel for one workspace record and brings a run of such panels in line with a list of
 * records. A card holds its state in fields (kind, record, review callback, expansion, last open
 * problem), and refresh() derives texts, visibility and accessible names from them. Setters and
 * button clicks change a field first and then call refresh(), so a new piece of state needs its
 * display added there. workSyncRecordCards feeds the cards through the same setters, which skip
 * needless refreshes.
 */
#include "Overbrow/Work/WorkRecordCard.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Workspace/TarnwickRecordReading.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The first sentence of a detail, as the workspace's record reading gives it.
QString previewOf(const QString &detail) {
    return TarnwickRecordReading::preview(detail);
}

} // namespace

// Compares the preview with the trimmed text, so blank space around a detail does not by itself
// earn a toggle. If the detail is " Done. " and its preview "Done.", both sides are "Done." and
// the result is false.
bool WorkRecordCard::isExpandable(const QString &detail) {
    const QString trimmed = Text::trimmed(detail);
    if (trimmed.isEmpty())
        return false;
    return previewOf(detail) != trimmed;
}

WorkRecordCard::WorkRecordCard(const QString &kind, const TarnwickRecord &record, bool highlighted,
                               std::function<void()> review, QWidget *parent)
    : WorkFrame(WorkColor::card, WorkColor::line, 9, parent), kind_(kind), record_(record),
      review_(std::move(review)),
      kindLabel_(new WorkLabel(kind, 10, QFont::Bold, WorkColor::accentText)),
      title_((new WorkLabel(record.title, 12, QFont::DemiBold, WorkColor::ink))
                 ->wrapping()
                 ->selectable()),
      detail_((new WorkLabel(QString(), 12, QFont::Normal, WorkColor::muted))
                  ->wrapping()
                  ->selectable()),
      open_(new WorkTextButton(QStringLiteral("Open file ↗"), 11, QFont::Bold,
                               WorkColor::accentText)),
      problem_((new WorkLabel(QString(), 11, QFont::Normal, WorkColor::muted))->wrapping()),
      footer_(new QWidget), toggle_(new WorkTextButton(QStringLiteral("Show more"), 11, QFont::Bold,
                                                       WorkColor::accentText)),
      reviewButton_(new WorkButton(QStringLiteral("Review"), WorkButtonStyle::Kind::primary)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Read as one card by its title, its other texts beside it; its buttons stay controls.
    WorkAccessibility::markCombined(this);
    auto *column = WorkLayout::column(this, 4, QMargins(12, 12, 12, 12));
    column->addWidget(kindLabel_);
    title_->setObjectName(QStringLiteral("workCardTitle"));
    column->addWidget(title_);
    detail_->setObjectName(QStringLiteral("workCardDetail"));
    column->addWidget(detail_);
    column->addWidget(open_, 0, Qt::AlignLeft);
    column->addWidget(problem_);
    // The footer keeps a little more distance from what is above it.
    auto *footer = new QHBoxLayout(footer_);
    footer->setContentsMargins(0, 4, 0, 0);
    footer->setSpacing(10);
    footer->addWidget(toggle_);
    footer->addStretch(1);
    footer->addWidget(reviewButton_);
    column->addWidget(footer_);

    connect(open_, &QAbstractButton::clicked, this, [this] {
        // The path is read at click time, so a card given another record opens that record's file.
        // The result replaces the earlier problem, and an empty one clears the message.
        if (const auto url = WorkOpener::fileURL(record_.path)) {
            openProblem_ = WorkOpener::open(*url, UserDefaults::standard());
            refresh();
        }
    });
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        expanded_ = !expanded_;
        refresh();
    });
    connect(reviewButton_, &QAbstractButton::clicked, this, [this] {
        if (review_)
            review_();
    });
    // Must come after the child widgets exist: switching the highlight on expands the card and
    // calls refresh(), which touches them all. The refresh() below is still needed for a card that
    // starts without highlight.
    setHighlighted(highlighted);
    refresh();
}

void WorkRecordCard::setRecord(const QString &kind, const TarnwickRecord &record) {
    if (kind == kind_ && record == record_)
        return;
    // The problem message belongs to the path that was tried. A change of title or detail alone
    // keeps it, and the expansion is kept in either case.
    if (record.path != record_.path)
        openProblem_.reset();
    kind_ = kind;
    record_ = record;
    refresh();
}

void WorkRecordCard::setReview(std::function<void()> review) {
    const bool had = static_cast<bool>(review_);
    review_ = std::move(review);
    // Two std::function values cannot be compared, so only the presence of a callback is. Swapping
    // one for another needs no refresh, because the click handler reads review_ when it runs.
    if (had != static_cast<bool>(review_))
        refresh();
}

void WorkRecordCard::setHighlighted(bool on) {
    // Tested before the base class stores the new value, so only the change from off to on
    // expands. If the user presses "Show less" on a highlighted card, a later call with true
    // leaves it collapsed.
    if (on && !isHighlighted() && !expanded_) {
        expanded_ = true;
        refresh();
    }
    WorkFrame::setHighlighted(on);
}

void WorkRecordCard::refresh() {
    setIdentity(record_.id);
    setAccessibleName(record_.title);
    setAccessibleDescription(kind_);
    kindLabel_->setFullText(kind_);
    title_->setFullText(record_.title);
    detail_->setVisible(!record_.detail.isEmpty());
    detail_->setFullText(expanded_ ? record_.detail : previewOf(record_.detail));
    const bool opens = WorkOpener::fileURL(record_.path).has_value();
    open_->setVisible(opens);
    open_->setAccessibleName(QStringLiteral("Open ") + record_.title);
    // A kept problem shows only while the path still yields a file URL, together with the open
    // button.
    problem_->setVisible(opens && openProblem_.has_value());
    problem_->setFullText(openProblem_.value_or(QString()));
    const bool expandable = isExpandable(record_.detail);
    toggle_->setVisible(expandable);
    toggle_->setText(expanded_ ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    toggle_->setAccessibleName(
        (expanded_ ? QStringLiteral("Show less of ") : QStringLiteral("Show more of ")) +
        record_.title);
    reviewButton_->setVisible(static_cast<bool>(review_));
    reviewButton_->setAccessibleName(QStringLiteral("Review ") + record_.title);
    // Hidden when both buttons are, so that its top margin and the column spacing leave no gap at
    // the bottom of the card.
    footer_->setVisible(expandable || review_);
}

void workSyncRecordCards(WorkKeyedRun &run, const QList<WorkRecordCardContent> &cards,
                         const std::optional<QString> &subject) {
    // Keys are in the order of the cards, so index i in both callbacks below names the same entry
    // in either list. Without a subject, each card is set to not highlighted.
    QStringList keys;
    for (const auto &card : cards)
        keys << card.record.id;
    run.sync<WorkRecordCard>(
        keys,
        [&](int i) {
            const auto &c = cards[i];
            return new WorkRecordCard(c.kind, c.record, subject && *subject == c.record.id,
                                      c.review);
        },
        [&](WorkRecordCard *card, int i) {
            const auto &c = cards[i];
            card->setRecord(c.kind, c.record);
            card->setReview(c.review);
            card->setHighlighted(subject && *subject == c.record.id);
        });
}

} // namespace overbrow
