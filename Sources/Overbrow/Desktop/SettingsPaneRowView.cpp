/*
 * Builds one catalogue row as a fixed widget tree: everything shown is set in the constructor from
 * the stored row and not refreshed later.
 */
#include "Overbrow/Desktop/SettingsPaneRowView.h"

#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

QString SettingsPaneRowView::badgeText(const SettingsPaneRow &row) {
    return row.isWired() ? QStringLiteral("real") : QStringLiteral("not built");
}

// The row is moved into row_ first, so the body must read row_, not the moved-from parameter. The
// object name joins a prefix and the id, as in "pane-row:usage-counts".
SettingsPaneRowView::SettingsPaneRowView(SettingsPaneRow row, QWidget *parent)
    : QWidget(parent), row_(std::move(row)) {
    setObjectName(QStringLiteral("pane-row:") + row_.id);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(DesktopPieces::line(row_.title, 14, QFont::DemiBold, Look::textPrimary()));
    texts->addWidget(DesktopPieces::wrapped(row_.detail, 12, QFont::Normal, Look::textSecondary()));
    // Stretch 1 gives the texts the spare width, so the badge keeps its own.
    line->addLayout(texts, 1);
    badge_ = new AssistantCapsuleText(Look::sans(10, QFont::DemiBold), 7, 3);
    // A copy of the text colour at 14% opacity, used as the badge's background.
    QColor wiredFill = Look::doneFill();
    wiredFill.setAlphaF(0.14f);
    if (row_.isWired())
        badge_->set(badgeText(row_), Look::doneFill(), wiredFill);
    else
        badge_->set(badgeText(row_), Look::textTertiary(), Look::pill(true));
    line->addWidget(badge_, 0, Qt::AlignTop);
    outer->addLayout(line);
    outer->addWidget(DesktopPieces::divider());
}

} // namespace overbrow
