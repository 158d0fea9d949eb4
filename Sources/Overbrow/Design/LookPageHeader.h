#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace overbrow {

class LookLabel;

// The header of a notch shell page: an optional back button, the title on one line (truncated
// when space runs out), flexible space and the caller's actions at the trailing end.
class LookPageHeader : public QWidget {
    Q_OBJECT
public:
    // The header takes over `actions` (which may be null). The back button shows only when
    // showsBack is true; without onBack it is disabled and says so in its tooltip.
    LookPageHeader(QString title, bool showsBack = false, std::function<void()> onBack = {},
                   QWidget *actions = nullptr, QWidget *parent = nullptr);

    QString title() const;
    // Null when the header shows no back button.
    QAbstractButton *backButton() const { return back_; }
    QWidget *actions() const { return actions_; }
    LookLabel *titleLabel() const { return title_; }

private:
    QAbstractButton *back_ = nullptr;
    LookLabel *title_ = nullptr;
    QWidget *actions_ = nullptr;
};

} // namespace overbrow
