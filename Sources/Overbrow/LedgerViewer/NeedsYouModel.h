#pragma once

// The needs-you section's read of what waits for the user.
// A page's read state is a phase and a read counter: a page begins a read, which numbers it,
// and the result is applied only while the model still waits for that number, so a slow,
// superseded answer never overwrites a newer one.

#include "Overbrow/LedgerViewer/LedgerViewerError.h"
#include "Overbrow/LedgerViewer/NeedsPayload.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

namespace overbrow {

struct NeedsYouModel {
    struct Idle {
        bool operator==(const Idle &) const = default;
    };
    struct Loading {
        int read = 0;
        bool operator==(const Loading &) const = default;
    };
    struct Loaded {
        int read = 0;
        NeedsPayload payload;
        bool operator==(const Loaded &) const = default;
    };
    struct Failed {
        int read = 0;
        LedgerViewerError reason = LedgerViewerError::service;
        bool operator==(const Failed &) const = default;
    };
    struct Unreachable {
        int read = 0;
        bool operator==(const Unreachable &) const = default;
    };
    using Phase = std::variant<Idle, Loading, Loaded, Failed, Unreachable>;

    Phase phase;
    int counter = 0;

    static inline const QString emptyStateLine = QStringLiteral("Nothing needs you right now.");

    int begin();
    bool finish(int read, const LedgerResult<NeedsPayload> &result);
    bool isLoading() const;
    bool showsEmptyState() const;

    // "05 Mar 09:07Z": day, month and time in UTC, whatever the local zone.
    static QString compactStamp(const QDateTime &date);
    // `base` is the page's resolved viewer base URL.
    static LedgerFailureCopy failureCopy(LedgerViewerError error, const QString &base);

    bool operator==(const NeedsYouModel &) const = default;
};

} // namespace overbrow
