#pragma once

// The small shared pieces of the awareness surfaces: their fixed palette, where a row leads
// and what hint it shows, the row view, and the capsule pill every awareness action uses.

#include "Overbrow/Awareness/AwarenessRow.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace overbrow {

class LookLabel;

namespace AwarenessPalette {
const QColor &panel();
const QColor &card();
const QColor &hairline();
const QColor &amber();
const QColor &green();
const QColor &red();
} // namespace AwarenessPalette

enum class AwarenessRowAffordance { reviewPill, chevron, none };

namespace AwarenessRowActions {
std::optional<MainRoute> route(const AwarenessRow &row);
AwarenessRowAffordance affordance(const AwarenessRow &row);
} // namespace AwarenessRowActions

// One awareness row: its icon, title (two lines at most) and context, a "Review ↗" pill or a
// chevron, and its age. With a route it is a button, reached by Tab, that hands the route to
// `onRoute`; without one it is read as text and ignores presses.
class AwarenessRowView : public QAbstractButton {
    Q_OBJECT
public:
    AwarenessRowView(AwarenessRow row, std::function<void(const MainRoute &)> onRoute,
                     QWidget *parent = nullptr);

    const AwarenessRow &row() const { return row_; }
    bool isPressable() const { return route_.has_value(); }
    AwarenessRowAffordance affordance() const;
    static QString symbol(AwarenessRow::Kind kind);
    static QColor symbolColor(AwarenessRow::Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void layoutTexts(int width);
    qreal trailingWidth() const;

    AwarenessRow row_;
    std::optional<MainRoute> route_;
    LookLabel *title_;
    LookLabel *context_ = nullptr;
    bool keyboardFocus_ = false;
};

// The capsule button of the awareness actions.
class AwarenessPillButton : public LookCapsuleButton {
    Q_OBJECT
public:
    enum class Style { primary, secondary, destructive };

    AwarenessPillButton(QString title, Style style, std::optional<QString> trailingSymbol,
                        std::function<void()> action, QWidget *parent = nullptr);

    Style pillStyle() const { return style_; }
    static QColor contentColor(Style style);
    static QColor fillColor(Style style);

private:
    Style style_;
};

} // namespace overbrow
