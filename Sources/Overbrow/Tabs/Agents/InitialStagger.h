#pragma once

// The entrance of the Agents tab's session rows during the tab's first presentation: a row
// starts transparent and 10 points lower and, when it first comes on screen, fades and rises
// into place over 0.32 s (ease-out) after `index` × 0.07 s. Without `animate`, or while the
// system asks to reduce motion, the row shows in place at once. A row that has made its entrance
// never replays it.

#include <QObject>

class QAbstractAnimation;
class QVariantAnimation;
class QWidget;

namespace overbrow {

class InitialStagger : public QObject {
    Q_OBJECT
public:
    // Owned by the row.
    static InitialStagger *apply(QWidget *row, int index, bool animate);

    int index() const { return index_; }
    bool animate() const { return animate_; }
    bool shown() const { return shown_; }
    // The entrance's delay in milliseconds: index × 70.
    int delayMs() const;
    // Whether the entrance is running or waiting for its delay.
    bool isRunning() const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    InitialStagger(QWidget *row, int index, bool animate);
    void appear();
    void setProgress(double progress);

    QWidget *row_;
    int index_;
    bool animate_;
    bool shown_ = false;
    class StaggerEffect *effect_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
    QAbstractAnimation *run_ = nullptr;
};

} // namespace overbrow
