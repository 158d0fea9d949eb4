#include "Overbrow/Work/WorkRecordCard.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"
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

bool WorkRecordCard::isExpandable(const QString &detail) {
    const QString trimmed = Text::trimmed(detail);
    if (trimmed.isEmpty())
        return false;
    return previewOf(detail) != trimmed;
}

WorkRecordCard::WorkRecordCard(const QString &kind, const TarnwickRecord &record, bool highlighted,
                               std::function<void()> review, WorkRecordCardMemory *memory,
                               QWidget *parent)
    : WorkFrame(WorkColor::card, WorkColor::line, 9, parent), kind_(kind), record_(record),
      review_(std::move(review)), memory_(memory != nullptr ? memory : &ownMemory_) {
    memory_->touched = true;
    // The highlight opens the detail when it comes on; it never closes it.
    if (highlighted && !memory_->wasHighlighted)
        memory_->expanded = true;
    memory_->wasHighlighted = highlighted;
    setHighlighted(highlighted);
    setIdentity(record.id);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    WorkLayout::column(this, 4, QMargins(12, 12, 12, 12));
    build();
}

void WorkRecordCard::build() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (item->widget() != nullptr) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        if (item->layout() != nullptr) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                if (inner->widget() != nullptr) {
                    inner->widget()->hide();
                    inner->widget()->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    column->addWidget(new WorkLabel(kind_, 10, QFont::Bold, WorkColor::accentText));
    auto *title = (new WorkLabel(record_.title, 12, QFont::DemiBold, WorkColor::ink))
                      ->wrapping()
                      ->selectable();
    title->setObjectName(QStringLiteral("workCardTitle"));
    column->addWidget(title);
    if (!record_.detail.isEmpty()) {
        const QString shown = memory_->expanded ? record_.detail : previewOf(record_.detail);
        auto *detail =
            (new WorkLabel(shown, 12, QFont::Normal, WorkColor::muted))->wrapping()->selectable();
        detail->setObjectName(QStringLiteral("workCardDetail"));
        column->addWidget(detail);
    }
    if (const auto url = WorkOpener::fileURL(record_.path)) {
        auto *open = new WorkTextButton(QStringLiteral("Open file ↗"), 11, QFont::Bold,
                                        WorkColor::accentText);
        open->setAccessibleName(QStringLiteral("Open ") + record_.title);
        const QUrl target = *url;
        connect(open, &QAbstractButton::clicked, this, [this, target] {
            memory_->openProblem = WorkOpener::open(target, UserDefaults::standard());
            build();
        });
        column->addWidget(open, 0, Qt::AlignLeft);
        if (memory_->openProblem)
            column->addWidget(
                (new WorkLabel(*memory_->openProblem, 11, QFont::Normal, WorkColor::muted))
                    ->wrapping());
    }
    const bool expandable = isExpandable(record_.detail);
    if (expandable || review_) {
        column->addSpacing(4);
        auto *footer = new QHBoxLayout;
        footer->setSpacing(10);
        if (expandable) {
            const bool expanded = memory_->expanded;
            auto *toggle = new WorkTextButton(expanded ? QStringLiteral("Show less")
                                                       : QStringLiteral("Show more"),
                                              11, QFont::Bold, WorkColor::accentText);
            toggle->setAccessibleName(
                (expanded ? QStringLiteral("Show less of ") : QStringLiteral("Show more of ")) +
                record_.title);
            connect(toggle, &QAbstractButton::clicked, this, [this] {
                memory_->expanded = !memory_->expanded;
                build();
            });
            footer->addWidget(toggle);
        }
        footer->addStretch(1);
        if (review_) {
            auto *button = new WorkButton(QStringLiteral("Review"), WorkButtonStyle::Kind::primary);
            button->setAccessibleName(QStringLiteral("Review ") + record_.title);
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (review_)
                    review_();
            });
            footer->addWidget(button);
        }
        column->addLayout(footer);
    }
}

} // namespace overbrow
