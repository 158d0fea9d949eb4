#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkPieces.h"

#include <functional>

namespace overbrow {

// The clickable row of one piece of work: avatar, title, subtitle and state, with a soft
// background while the pointer is over it.
class WorkRow : public WorkFrame {
    Q_OBJECT
public:
    WorkRow(const WorkItem &item, std::function<void()> open, QWidget *parent = nullptr);

    // Shows another state of the same piece of work.
    void setItem(const WorkItem &item);
    bool isHovering() const { return hovering_; }
    static WorkDynamicColor hoverColor() { return WorkColor::dynamic(0xF4F0E9); }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool on);
    std::function<void()> open_;
    bool hovering_ = false;
    WorkAvatar *avatar_;
    WorkLabel *title_;
    WorkLabel *subtitle_;
    WorkStateLabel *state_;
};

// A small card of the details column: a title and an optional subtitle.
class WorkDetailCard : public WorkFrame {
    Q_OBJECT
public:
    WorkDetailCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);

private:
    WorkLabel *title_;
    WorkLabel *subtitle_;
};

} // namespace overbrow
