#pragma once

// The recall page's search.
// A page's read state is a phase and a read counter: a page begins a read, which numbers it,
// and the result is applied only while the model still waits for that number, so a slow,
// superseded answer never overwrites a newer one.

#include "Overbrow/LedgerViewer/LedgerRecords.h"
#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <variant>

namespace overbrow {

struct RecallModel {
    struct Idle {
        bool operator==(const Idle &) const = default;
    };
    struct Searching {
        int read = 0;
        QString query;
        bool operator==(const Searching &) const = default;
    };
    struct Results {
        int read = 0;
        QString query;
        QList<RecallHit> hits;
        bool mayHaveMore = false;
        bool operator==(const Results &) const = default;
    };
    struct Failed {
        int read = 0;
        QString query;
        LedgerViewerError reason = LedgerViewerError::service;
        bool operator==(const Failed &) const = default;
    };
    using Phase = std::variant<Idle, Searching, Results, Failed>;

    Phase phase;
    int counter = 0;

    static inline const QString blankQueryLine =
        QStringLiteral("Type something to search the ledger's memory.");

    // The read number and the cleaned query to send; none (and nothing changes) when the
    // query cleans to nothing.
    std::optional<std::pair<int, QString>> begin(const QString &query);
    bool finish(int read, const QString &query, const LedgerResult<QList<RecallHit>> &result);
    // What a Refresh repeats: the query of a results or failed phase.
    std::optional<QString> refreshQuery() const;
    bool isSearching() const;
    bool showsNoMatches() const;

    static QString noMatchesLine(const QString &query);
    static QString resultsLine(int count, bool mayHaveMore);
    static QString currentLine(const RecallHit &hit);

    bool operator==(const RecallModel &) const = default;
};

} // namespace overbrow
