#pragma once

#include <QWidget>

namespace overbrow {

// The small "DEMO" badge on views that show demonstration content.
class DemoBadge : public QWidget {
    Q_OBJECT
public:
    explicit DemoBadge(QWidget *parent = nullptr);

    static QString label();              // "DEMO"
    static QString accessibilityLabel(); // "Demo data"
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace overbrow
