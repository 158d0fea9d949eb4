#pragma once

#include <QColor>
#include <QWidget>

namespace overbrow {

class LookIconTile;
class LookLabel;

// A banner card: a 36-point tinted tile with the symbol, the title (sans 17 semibold, one
// line) over the subtitle (sans 11, at most two lines), flexible space and the caller's
// button, on a rounded dark card with a hairline border.
class LookBannerCard : public QWidget {
    Q_OBJECT
public:
    // The card takes over `button` (which may be null).
    LookBannerCard(QString icon, QColor tint, QString title, QString subtitle,
                   QWidget *button = nullptr, QWidget *parent = nullptr);

    LookIconTile *tile() const { return tile_; }
    LookLabel *titleLabel() const { return title_; }
    LookLabel *subtitleLabel() const { return subtitle_; }
    QWidget *button() const { return button_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LookIconTile *tile_;
    LookLabel *title_;
    LookLabel *subtitle_;
    QWidget *button_;
};

} // namespace overbrow
