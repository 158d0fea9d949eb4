#pragma once

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRoute.h"

#include <optional>

namespace overbrow {

class WorkSymbolImage;

// One row of the sidebar that leads to a route: symbol, title and an optional count, on the
// surface colour while its route is shown.
class WorkNavRow : public WorkFrame {
    Q_OBJECT
public:
    WorkNavRow(const QString &title, const QString &symbol, WorkRoute route,
               QWidget *parent = nullptr);

    const WorkRoute &route() const { return route_; }
    void setTitle(const QString &title);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // A count of 1 or more is shown after the title.
    void setBadge(std::optional<int> badge);

private:
    void applyLook();

    WorkRoute route_;
    bool selected_ = false;
    WorkSymbolImage *icon_;
    WorkLabel *title_;
    WorkLabel *badge_;
};

} // namespace overbrow
