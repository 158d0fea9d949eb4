#pragma once

// What the awareness stack shows, as one plain value made afresh at every render from the
// awareness read-out, the privacy switch, the time, the freshness of the last read and
// whether the stack is expanded: the status label, the sections in display order (held
// cards, the refusal notice, one compact line or the row list), the caption, the honesty
// line, the "as of" stamp and whether the open footer shows.

#include "Overbrow/Awareness/AwarenessModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

namespace overbrow {

struct AwarenessViewState {
    struct Compact {
        struct Running {
            QString title;
            QString subtitle;
            std::optional<QString> elapsed;
            bool operator==(const Running &) const = default;
        };
        struct NeedsRow {
            AwarenessRow row;
            bool operator==(const NeedsRow &) const = default;
        };
        struct Blocked {
            AwarenessRow row;
            bool operator==(const Blocked &) const = default;
        };
        struct Resolved {
            QString title;
            QString subtitle;
            std::optional<QString> age;
            bool operator==(const Resolved &) const = default;
        };
        struct Message {
            QString text;
            bool operator==(const Message &) const = default;
        };
        std::variant<Running, NeedsRow, Blocked, Resolved, Message> value;
        bool operator==(const Compact &) const = default;
    };

    struct Section {
        struct Rows {
            QList<AwarenessRow> rows;
            bool operator==(const Rows &) const = default;
        };
        std::variant<AwarenessHeldRequest, AwarenessBlockedNotice, Compact, Rows> value;
        bool operator==(const Section &) const = default;
    };

    AwarenessHeadline headline;
    QString statusLabel;
    QList<Section> sections;
    std::optional<QString> caption;
    std::optional<QString> honestyLine;
    std::optional<QString> asOfText;
    bool showsOpenFooter = false;
    bool isExpanded = false;

    static inline const QString privacyNoticeReason =
        QStringLiteral("The deny reply went out. Nothing was allowed.");

    static AwarenessViewState make(const AwarenessModel &model, bool hideDetails,
                                   const QDateTime &now, bool isFresh, bool isExpanded,
                                   const QTimeZone &timeZone,
                                   const std::optional<QString> &leadDecisionId);
    // "as of HH:mm" when fresh, "last observed HH:mm · may be out of date" when stale.
    static std::optional<QString> asOf(const std::optional<QDateTime> &date, bool isFresh,
                                       const QTimeZone &timeZone);
    // The rows with the decision of that id moved to the front.
    static QList<AwarenessRow> leadDecision(const std::optional<QString> &id,
                                            QList<AwarenessRow> rows);
    // "Needs you", "Blocked", "Resolved", "Running", "Monitoring", or the headline's own text.
    static QString statusLabelFor(const AwarenessHeadline &headline);

    bool operator==(const AwarenessViewState &) const = default;
};

// The preference through which the stack reports its height: the larger report wins.
namespace AwarenessHeightKey {
inline constexpr double defaultValue = 0;
inline double reduce(double value, double next) {
    return value <= next ? next : value;
}
} // namespace AwarenessHeightKey

} // namespace overbrow
