#pragma once

#include <QColor>
#include <QWidget>

namespace overbrow {

class LookIconTile;
class LookLabel;

// The empty state of a notch shell page: a 44-point tinted tile with the symbol, the title
// (sans 20 bold) and the description (sans 13, centred lines that wrap to the width), in a
// centred column spread across the available width with 24 points above and below.
class LookEmptyState : public QWidget {
    Q_OBJECT
public:
    LookEmptyState(QString icon, QColor tint, QString title, QString description,
                   QWidget *parent = nullptr);

    LookIconTile *tile() const { return tile_; }
    LookLabel *titleLabel() const { return title_; }
    LookLabel *descriptionLabel() const { return description_; }

private:
    LookIconTile *tile_;
    LookLabel *title_;
    LookLabel *description_;
};

} // namespace overbrow
