#pragma once

#include "Overbrow/Work/WorkWindowView.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace overbrow {

// One of the two short documents of the sample thread, shown as a sheet over the Work window.
// Escape ends it exactly like its close button.
class WorkReadingSheet : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString heading;
        QString text;
    };
    // What a reading shows: its title, its sections and, for the brief, the footer button.
    struct Content {
        QString title;
        QList<Section> sections;
        std::optional<QString> footer;
    };
    static Content content(WorkReading reading);
    static constexpr int sheetWidth = 520;

    // `decide` closes the sheet and asks the host for the decide dialog afterwards.
    WorkReadingSheet(WorkReading reading, std::function<void()> close, std::function<void()> decide,
                     QWidget *parent = nullptr);

    // Exactly the sheet's width, and the height its wrapped texts need at that width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> close_;
    std::function<void()> decide_;
};

} // namespace overbrow
