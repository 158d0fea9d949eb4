#pragma once

// The lesson lifecycle of the companion tool's ledger, and the verification report that a
// promotion past "proposed" must carry, chosen from the lesson's own evidence.

#include "Overbrow/LedgerViewer/LedgerRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace overbrow {

namespace LessonLifecycle {
// observed, proposed, tested, verified, approved, reusable.
const QStringList &chain();
std::optional<QString> nextStep(const QString &status);
// True for "tested" and every later step.
bool needsVerificationReport(const QString &to);
// What a promotion to `to` attests.
std::optional<QString> attestation(const QString &to);
// Why a lesson in `status` cannot be promoted from here.
QString noNextStepCopy(const QString &status);
} // namespace LessonLifecycle

// Why no verification report is known.
enum class LessonReportGap {
    noCase,     // the lesson belongs to no investigation
    noneLinked, // no qualifying report is linked to the lesson
    readFailed, // the lesson's evidence could not be read
};

QString lessonReportGapCopy(LessonReportGap gap, const QString &lessonId, const QString &to);

struct LessonReport {
    enum class Case { found, unavailable, notNeeded, checking };
    Case kind = Case::notNeeded;
    QString artifactId;                                // found
    LessonReportGap gap = LessonReportGap::noneLinked; // unavailable

    static LessonReport found(QString artifactId) { return {Case::found, artifactId, {}}; }
    static LessonReport unavailable(LessonReportGap gap) { return {Case::unavailable, {}, gap}; }
    static LessonReport notNeeded() { return {}; }
    static LessonReport checking() { return {Case::checking, {}, {}}; }

    // The notes with which the ledger links a verification report at a promotion.
    static const QSet<QString> &ledgerNotes();
    // The report most recently linked at an earlier promotion that no evidence contradicts.
    static LessonReport select(const QString &lessonId, const LedgerLessonDetail &detail);

    // The status line of a promotion's report; none when no report is needed.
    std::optional<QString> line(const QString &lessonId, const QString &to) const;

    bool operator==(const LessonReport &other) const;
};

} // namespace overbrow
