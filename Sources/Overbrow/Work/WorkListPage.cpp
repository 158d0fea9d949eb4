/*
 * Provides the frame of a list page: a heading and scrolling content above a footer with an item
 * count and a button for new work. The constructor builds the frame but leaves the content out of
 * the scroll area. What is added to the column before finish() stays above the stretch, and
 * finish() then hands the content over. syncFooter() can be called again whenever the count or the
 * store changes.
 */
#include "Overbrow/Work/WorkListPage.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

QWidget *workNoWorkspaceBlank() {
    // The widget is returned without a parent, so the caller has to place it in a layout or delete
    // it.
    return new WorkBlank(QStringLiteral("✦"), QStringLiteral("No workspace yet"),
                         QStringLiteral("Create one from the menu at the bottom left."));
}

WorkListPage::WorkListPage(WorkWindowParts &parts, const QString &title, int spacing,
                           QWidget *parent)
    : WorkCentrePage(parent), parts_(parts), scroll_(new WorkSubjectScroll(parts.ui)),
      content_(new QWidget), footer_(new QWidget),
      summary_(new WorkLabel(QString(), 11, QFont::Normal, WorkColor::faint)) {
    column_ = WorkLayout::column(content_, spacing, QMargins(28, 0, 28, 28));
    column_->setAlignment(Qt::AlignTop);
    auto *header = new WorkLabel(title, 22, QFont::DemiBold, WorkColor::ink);
    header->setObjectName(QStringLiteral("workListHeader"));
    header->setContentsMargins(0, 34, 0, 8);
    header->setAccessibleName(title);
    WorkAccessibility::markHeading(header);
    column_->addWidget(header);
    scroll_->setAccessibleName(title);

    auto *layout = WorkLayout::column(this, 0);
    // The scroll area takes all the spare height, which keeps the footer at the bottom edge.
    layout->addWidget(scroll_, 1);
    auto *footer = WorkLayout::column(footer_, 0);
    footer->addWidget(new WorkDivider(Qt::Horizontal));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(24, 12, 24, 12);
    bar->setSpacing(10);
    summary_->setObjectName(QStringLiteral("workListSummary"));
    bar->addWidget(summary_);
    bar->addStretch(1);
    const bool sample = parts_.ui.isSample();
    auto *button =
        new WorkButton(sample ? QStringLiteral("＋  New work") : QStringLiteral("＋  New task"),
                       WorkButtonStyle::Kind::dark);
    button->setObjectName(QStringLiteral("workNewWork"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Clears a subject left from earlier before the sheet is set, so that the new work is not
        // tied to an existing item.
        parts_.ui.setSubjectID(std::nullopt);
        parts_.ui.setSheet(WorkSheet::newWork);
    });
    bar->addWidget(button);
    footer->addLayout(bar);
    layout->addWidget(footer_);
}

// Meant to be called once, after the content is added: a widget appended later would land below
// the stretch, at the bottom of the page.
void WorkListPage::finish() {
    // Extra height goes below the content, so blanks in a list keep their own height.
    column_->addStretch(1);
    scroll_->setContent(content_);
}

void WorkListPage::syncFooter(int count) {
    const bool sample = parts_.ui.isSample();
    // Without a workspace context a live page has nothing to count or add to, so the whole footer
    // goes, button included.
    footer_->setVisible(sample || parts_.store.context().has_value());
    QStringList parts{QString::number(count) +
                      (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))};
    // The update time is left out for samples and when the store gives none, and the summary is
    // then just the count, such as "1 item" or "3 items".
    if (!sample) {
        if (const auto updated = WorkCopy::updated(parts_.store.lastUpdated()))
            parts << *updated;
    }
    summary_->setFullText(parts.join(QStringLiteral("  ·  ")));
}

} // namespace overbrow
