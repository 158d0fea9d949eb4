#pragma once

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace overbrow {

// A small upper-case heading that groups the rows of a settings page.
class WorkSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit WorkSettingsSection(const QString &text, QWidget *parent = nullptr);
};

// A titled row with an explanation and a control on the right, ending in a separator.
class WorkSettingsRow : public QWidget {
    Q_OBJECT
public:
    // An empty text shows the title alone. The row takes ownership of the control.
    WorkSettingsRow(const QString &title, const QString &text, QWidget *control,
                    QWidget *parent = nullptr);
    QWidget *control() const { return control_; }

private:
    QWidget *control_;
};

// A boxed explanation, led by a bold word or two when there is a lead.
class WorkSettingsNote : public QWidget {
    Q_OBJECT
public:
    WorkSettingsNote(const std::optional<QString> &lead, const QString &text,
                     QWidget *parent = nullptr);
    // The text as one line of plain text, lead first.
    QString plainText() const;

protected:
    bool event(QEvent *event) override;

private:
    void render();
    std::optional<QString> lead_;
    QString text_;
    QLabel *label_;
    QWidget *box_;
};

// The switch of every on/off setting: a capsule track with a round knob, orange when on, dimmed
// while disabled. Assistive technologies see an ordinary checkable control named by its
// row's title.
class WorkSettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    WorkSettingsSwitch(const QString &label, bool on, std::function<void(bool)> changed,
                       QWidget *parent = nullptr);
    QSize sizeHint() const override { return {30, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    WorkFocusMark focus_;
};

// The compact pop-up of the settings: the shown value and "⌄" on a small card; a click opens
// the given menu under it.
class WorkSettingsMenu : public QAbstractButton {
    Q_OBJECT
public:
    WorkSettingsMenu(const QString &title, const QString &value, QWidget *parent = nullptr);
    QMenu *menu() const { return menu_; }
    const QString &value() const { return value_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString value_;
    QMenu *menu_;
    WorkFocusMark focus_;
};

} // namespace overbrow
