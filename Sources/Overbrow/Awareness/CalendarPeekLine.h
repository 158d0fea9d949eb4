#pragma once

// The next calendar event as one line: its title (no time), at most 140 points wide and
// aligned to the trailing edge; its tooltip is the title, and it reads "Calendar <title>".

#include "Overbrow/Awareness/CalendarPeek.h"

#include <QWidget>

namespace overbrow {

class CalendarPeekLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 140;

    explicit CalendarPeekLine(CalendarEventPeek event, QWidget *parent = nullptr);

    const CalendarEventPeek &event() const { return event_; }
    void setEvent(const CalendarEventPeek &event);
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    CalendarEventPeek event_;
};

} // namespace overbrow
