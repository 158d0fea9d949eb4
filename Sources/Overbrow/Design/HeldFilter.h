#pragma once

// What a filter chip of the search narrows the held items to (one kind, today, or the last
// seven days), and one chip: its label, how many items pass its filter, and the filter.

#include "Overbrow/Design/HeldItem.h"

#include <QString>

namespace overbrow {

struct HeldFilter {
    enum class Case { today, thisWeek, kind };

    // A rolling window of seven days back from now.
    static constexpr double weekSeconds = 604800;

    Case filter = Case::today;
    // Read only for the kind case.
    HeldItem::Kind kind = HeldItem::Kind::clip;

    static HeldFilter today() { return {Case::today, HeldItem::Kind::clip}; }
    static HeldFilter thisWeek() { return {Case::thisWeek, HeldItem::Kind::clip}; }
    static HeldFilter of(HeldItem::Kind kind) { return {Case::kind, kind}; }

    // The same case and, for a kind, the same kind.
    bool operator==(const HeldFilter &other) const {
        return filter == other.filter && (filter != Case::kind || kind == other.kind);
    }
};

struct HeldChip {
    QString label;
    qint64 count = 0;
    HeldFilter filter;

    const HeldFilter &id() const { return filter; }
    bool operator==(const HeldChip &) const = default;
};

} // namespace overbrow
