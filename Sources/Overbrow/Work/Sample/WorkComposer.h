#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace overbrow {

// The message box at the foot of a sample thread: a one-line field with controls to add
// context, dictate and send. It keeps no text of its own: the host holds the draft and answers
// the wishes to send and to add context.
class WorkComposer : public QWidget {
    Q_OBJECT
public:
    // `dictate` answers the dictation button: in sample mode it only notes that Hex, the
    // outside dictation app, was not opened.
    WorkComposer(QString placeholder, std::function<QString()> draft,
                 std::function<void(const QString &)> setDraft, std::function<void()> addContext,
                 std::function<void()> send, std::function<void()> dictate = {},
                 QWidget *parent = nullptr);

    // A draft counts as empty when only white space and line breaks remain.
    static bool isEmptyDraft(const QString &draft);
    // Sends a draft that is not empty; the draft stays as it is.
    void submit();

    QLineEdit *field() const { return field_; }
    QAbstractButton *sendButton() const { return send_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void draftChanged(const QString &text);
    void applyColors();

    std::function<QString()> draft_;
    std::function<void(const QString &)> setDraft_;
    std::function<void()> addContext_;
    std::function<void()> sendWish_;
    QLineEdit *field_;
    QAbstractButton *send_;
    QWidget *box_;
};

} // namespace overbrow
