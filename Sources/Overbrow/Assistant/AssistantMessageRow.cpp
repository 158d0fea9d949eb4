/*
 * Builds one chat message as a header line above its wrapped text, once, from a copy of the row it
 * is given. Nothing here updates the widgets afterwards, so a changed row needs a new widget. The
 * same label function feeds the visible header and the accessible name, which keeps the two in
 * step.
 */
#include "Overbrow/Assistant/AssistantMessageRow.h"

#include "Overbrow/Assistant/AssistantMessageText.h"
#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantUnverifiedChip.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

AssistantMessageRow::AssistantMessageRow(const AssistantChatModel::Row &row, QWidget *parent)
    : QWidget(parent), row_(row) {
    const bool user = row_.sender == AssistantChatModel::Row::Sender::user;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(AssistantPieces::text(senderLabel(row_), 10, QFont::DemiBold,
                                            Look::textTertiary(), 1, this),
                      0, Qt::AlignVCenter);
    if (row_.unverified)
        header->addWidget(new AssistantUnverifiedChip(this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    // The sender decides only the colour; the chip above depends on the row's own flag.
    auto *text = new AssistantMessageText(row_.text, Look::sans(13, QFont::Normal),
                                          user ? Look::textPrimary() : Look::textSecondary(), this);
    WorkAccessibility::markText(text);
    column->addWidget(text);

    // The whole message goes into one name, for example "You: hello", because the row is read as a
    // single element.
    setAccessibleName(senderLabel(row_) + QStringLiteral(": ") + row_.text);
    if (row_.unverified)
        setAccessibleDescription(QStringLiteral(u"Unverified — model output is not a fact"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    WorkAccessibility::markCombined(this);
}

QString AssistantMessageRow::senderLabel(const AssistantChatModel::Row &row) {
    if (row.sender == AssistantChatModel::Row::Sender::user)
        return QStringLiteral("You");
    // The fallback covers only an absent label; one that is present but empty is shown empty.
    return row.modelLabel.value_or(QStringLiteral("Assistant"));
}

} // namespace overbrow
