#pragma once

// The desktop main window's pending page route, shared with the page that shows it: the
// window sets a route, the page handles it and sets it back to none.

#include "Overbrow/Stores/MainRoute.h"

#include <QObject>

#include <optional>

namespace overbrow {

class PageRouteBinding : public QObject {
    Q_OBJECT
public:
    explicit PageRouteBinding(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<MainRoute> &value() const { return value_; }
    void set(std::optional<MainRoute> route);

signals:
    // Emitted after the route changed (to a route or to none).
    void changed();

private:
    std::optional<MainRoute> value_;
};

} // namespace overbrow
