#pragma once

// The investigations page: the list and one open investigation.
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

struct InvestigationsModel {
    struct ListIdle {
        bool operator==(const ListIdle &) const = default;
    };
    struct ListLoading {
        int read = 0;
        bool operator==(const ListLoading &) const = default;
    };
    struct ListLoaded {
        int read = 0;
        QList<LedgerInvestigation> items;
        bool mayHaveMore = false;
        bool operator==(const ListLoaded &) const = default;
    };
    struct ListFailed {
        int read = 0;
        LedgerViewerError reason = LedgerViewerError::unreachable;
        bool operator==(const ListFailed &) const = default;
    };
    using ListPhase = std::variant<ListIdle, ListLoading, ListLoaded, ListFailed>;

    struct DetailClosed {
        bool operator==(const DetailClosed &) const = default;
    };
    struct DetailLoading {
        QString id;
        int read = 0;
        bool operator==(const DetailLoading &) const = default;
    };
    struct DetailLoaded {
        QString id;
        int read = 0;
        InvestigationDetail detail;
        QStringList expanded; // finding ids, in the order they were opened
        bool operator==(const DetailLoaded &) const = default;
    };
    struct DetailFailed {
        QString id;
        int read = 0;
        LedgerViewerError reason = LedgerViewerError::unreachable;
        bool operator==(const DetailFailed &) const = default;
    };
    using DetailPhase = std::variant<DetailClosed, DetailLoading, DetailLoaded, DetailFailed>;

    ListPhase list;
    DetailPhase detail;
    int counter = 0; // one counter for list and detail reads together

    static inline const QString emptyStateLine =
        QStringLiteral("The ledger holds no investigations yet.");
    // How much of a detail is shown before the "more" line says what was left out.
    static constexpr int findingsShown = 12;
    static constexpr int evidenceShown = 6;
    static constexpr int decisionsShown = 8;
    static constexpr int lessonsShown = 8;

    int beginList();
    bool finishList(int read, const LedgerResult<QList<LedgerInvestigation>> &result);
    int openDetail(const QString &id);
    bool finishDetail(int read, const QString &id, const LedgerResult<InvestigationDetail> &result);
    void closeDetail();
    void toggleFinding(const QString &findingId);

    std::optional<QString> openId() const;
    bool isLoading() const;
    bool showsEmptyState() const;

    static QString listLine(int count, bool mayHaveMore);
    static QString countsLine(const InvestigationDetail &detail);
    static std::optional<QString> moreLine(int shown, int total);

    bool operator==(const InvestigationsModel &) const = default;
};

} // namespace overbrow
