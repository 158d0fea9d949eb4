#pragma once

#include "Overbrow/Work/WorkBoard.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace overbrow {

struct TarnwickAttention;
struct TarnwickWorkspaceContext;

// The tone of a status pill.
enum class WorkTone { green, amber, neutral };

namespace WorkToneRule {
// Classifies a status word: progress and done words are green, words that wait on someone
// amber, everything else neutral.
WorkTone of(const QString &status);
} // namespace WorkToneRule

namespace WorkCopy {
// The time of day in the locale's short time style. Qt's short style of some locales (the C
// locale among them) carries seconds, which a short time never shows.
QString shortTime(const QTime &time, const QLocale &locale = QLocale());
// "Updated " and the time of day in the short time style; none without a time.
std::optional<QString> updated(const std::optional<QDateTime> &at,
                               const QLocale &locale = QLocale());
} // namespace WorkCopy

// What a needs-you entry points at.
struct WorkAttentionTarget {
    enum class Kind { decide, thread, unavailable };
    Kind kind = Kind::unavailable;
    QString id;

    // Proposed decisions are searched first, then open tasks; ids compare exactly.
    static WorkAttentionTarget resolve(const TarnwickAttention &entry,
                                       const TarnwickWorkspaceContext &context);

    bool operator==(const WorkAttentionTarget &) const = default;
};

namespace WorkSidebarOrder {
// The pinned work in board order; in sample mode the sample thread "restore" first.
QList<WorkItem> pinned(const WorkBoard &board);
} // namespace WorkSidebarOrder

} // namespace overbrow
