#pragma once

// The segment bar of a session's focused page: one capsule per segment, the selected one on
// the selected slab in the primary colour, the others on the well, then flexible space. A
// reader meets a tab bar of named tabs, the selected one marked so.

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace overbrow {

class SegmentBar : public QWidget {
    Q_OBJECT
public:
    explicit SegmentBar(QWidget *parent = nullptr);

    // A checkable capsule whose press runs `action`; the owner checks the selected one.
    QAbstractButton *addSegment(const QString &label, std::function<void()> action);

private:
    QHBoxLayout *row_;
};

} // namespace overbrow
