#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace overbrow {

// An invitation link in a read-only field the user can select from, and "Copy link", which
// puts the link on the clipboard as plain text and changes nothing else.
class InvitationLinkRow : public QWidget {
    Q_OBJECT
public:
    explicit InvitationLinkRow(const QString &link, QWidget *parent = nullptr);
    QLineEdit *field() const { return field_; }

private:
    QLineEdit *field_;
};

} // namespace overbrow
