#pragma once

// The application's style: the platform's own, except that the icons Qt's menu bar makes as
// it is built (the arrow of its overflow button, shown only when the menus do not fit) are read
// when first drawn or measured. Reading them at once asks every image plugin of the system
// whether it reads a PNG, which loads them all before the first window is up.

#include <QProxyStyle>

namespace overbrow {

class LookStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style `base` names, as QStyleFactory makes it.
    explicit LookStyle(const QString &base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

} // namespace overbrow
