/*
 * Builds a read-only field and a copy button for one link fixed at construction; the button's
 * handler holds its own copy of the link and does not read the field.
 */
#include "Overbrow/Work/Sheets/InvitationLinkRow.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace overbrow {

InvitationLinkRow::InvitationLinkRow(const QString &link, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    field_ = new QLineEdit(link);
    field_->setReadOnly(true);
    field_->setAccessibleName(QStringLiteral("Invitation link"));
    // A link longer than the field then shows its beginning instead of its end.
    field_->setCursorPosition(0);
    column->addWidget(field_);
    auto *copy = new QPushButton(QStringLiteral("Copy link"));
    // Otherwise Return in a surrounding dialog could press this button.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [link] {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(link);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(copy);
    row->addStretch(1);
    column->addLayout(row);
}

} // namespace overbrow
