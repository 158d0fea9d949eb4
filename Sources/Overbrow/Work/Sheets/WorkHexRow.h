#pragma once

// The pieces of the Hex settings, in the look of the Work settings pages: a small upper-case
// section heading, and a row with a title, an optional text and a control at the trailing
// edge, closed by a divider.

#include <QString>
#include <QWidget>

namespace overbrow {

class WorkHexSection : public QWidget {
    Q_OBJECT
public:
    explicit WorkHexSection(const QString &text, QWidget *parent = nullptr);
};

class WorkHexRow : public QWidget {
    Q_OBJECT
public:
    WorkHexRow(const QString &title, const QString &text, QWidget *control,
               QWidget *parent = nullptr);
};

} // namespace overbrow
