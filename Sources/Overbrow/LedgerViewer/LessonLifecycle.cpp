/*
 * Holds the ordered steps of a lesson's status, the texts shown around a promotion, and the choice
 * of the verification report that goes with it. Questions of order are answered by position in
 * chain, so a change to that list reaches nextStep and needsVerificationReport together, while the
 * texts compare step names of their own and must be kept in step by hand. select turns a lesson's
 * evidence into a LessonReport, and line turns that state into the sentence shown.
 */
#include "Overbrow/LedgerViewer/LessonLifecycle.h"

#include <QRegularExpression>

namespace overbrow {

namespace {

// A word of the copyable command line: as it is when it is plainly safe, else single-quoted
// for a POSIX shell, so that pasting it never runs or splits anything the ledger sent.
QString shellWord(const QString &word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

const QStringList &LessonLifecycle::chain() {
    static const QStringList steps{
        QStringLiteral("observed"), QStringLiteral("proposed"), QStringLiteral("tested"),
        QStringLiteral("verified"), QStringLiteral("approved"), QStringLiteral("reusable"),
    };
    return steps;
}

std::optional<QString> LessonLifecycle::nextStep(const QString &status) {
    const qsizetype at = chain().indexOf(status);
    // A status outside the chain, such as "retired", has index -1, and "reusable" at index 5 of 6
    // has nothing after it; neither has a next step.
    if (at < 0 || at + 1 >= chain().size())
        return std::nullopt;
    return chain().at(at + 1);
}

bool LessonLifecycle::needsVerificationReport(const QString &to) {
    // "tested" is at index 2, so "verified" at 3 gives true and "proposed" at 1 gives false. An
    // unknown step has index -1 and gives false too.
    return chain().indexOf(to) >= chain().indexOf(QStringLiteral("tested"));
}

std::optional<QString> LessonLifecycle::attestation(const QString &to) {
    if (to == u"proposed")
        return QStringLiteral("Promoting attests this lesson is proposed for the team.");
    if (to == u"tested")
        return QStringLiteral("Promoting attests a verification run was performed.");
    if (to == u"verified")
        return QStringLiteral("Promoting attests a human reviewed the evidence.");
    if (to == u"approved")
        return QStringLiteral("Promoting attests a maintainer approved reuse.");
    if (to == u"reusable")
        return QStringLiteral("Promoting marks this lesson reusable for future investigations.");
    // "observed" ends up here as well: it is the first step, so nextStep never leads to it.
    return std::nullopt;
}

QString LessonLifecycle::noNextStepCopy(const QString &status) {
    if (status == u"reusable")
        return QStringLiteral("This lesson is reusable — the lifecycle is complete.");
    if (status == u"retired")
        return QStringLiteral("This lesson is retired.");
    return QStringLiteral("This lesson's status has no next step here — promote from the CLI.");
}

QString lessonReportGapCopy(LessonReportGap gap, const QString &lessonId, const QString &to) {
    switch (gap) {
    case LessonReportGap::noCase:
        return QStringLiteral("This lesson belongs to no investigation, so no verification "
                              "report can qualify and the ledger will not promote it to ") +
               to + u'.';
    case LessonReportGap::noneLinked:
        return QStringLiteral("No verification report is linked to this lesson, and the ledger "
                              "viewer does not list a case's reports, so this app cannot choose "
                              "one. Nothing was sent. If a passing report exists: ostrel-app "
                              "lesson promote ") +
               shellWord(lessonId) + QStringLiteral(" --to ") + shellWord(to) +
               QStringLiteral(" --artifact <testReportId> --reason <why>");
    case LessonReportGap::readFailed:
        return QStringLiteral("The lesson's evidence could not be read from the ledger viewer, so "
                              "no verification report is known. Nothing was sent; close this and "
                              "try again.");
    }
    return {};
}

const QSet<QString> &LessonReport::ledgerNotes() {
    static const QSet<QString> notes{
        QStringLiteral("verification for tested"),
        QStringLiteral("verification for verified"),
        QStringLiteral("verification for approved"),
        QStringLiteral("verification for reusable"),
    };
    return notes;
}

LessonReport LessonReport::select(const QString &lessonId, const LedgerLessonDetail &detail) {
    // Evidence of another lesson is treated as a failed read, so that its report cannot go with
    // this lesson's promotion.
    if (detail.lessonId != lessonId)
        return unavailable(LessonReportGap::readFailed);
    if (!detail.investigationId || detail.investigationId->isEmpty())
        return unavailable(LessonReportGap::noCase);
    // Contradictions are collected over the whole list first, because such a row may stand before
    // or after the row that supports the same artifact.
    QSet<QString> contradicted;
    for (const auto &evidence : detail.evidence)
        if (evidence.relation == u"contradicts")
            contradicted.insert(evidence.artifactId);
    // Going backwards makes the last qualifying row win, which relies on the evidence being listed
    // oldest first. With A supported, B supported and B contradicted, B is passed over and A is
    // found. A row without a note never qualifies.
    for (auto it = detail.evidence.crbegin(); it != detail.evidence.crend(); ++it)
        if (it->relation == u"supports" && ledgerNotes().contains(it->note.value_or(QString())) &&
            !contradicted.contains(it->artifactId))
            return found(it->artifactId);
    return unavailable(LessonReportGap::noneLinked);
}

std::optional<QString> LessonReport::line(const QString &lessonId, const QString &to) const {
    switch (kind) {
    case Case::found:
        return QStringLiteral("Verification report ") + artifactId +
               QStringLiteral(", linked to this lesson at an earlier promotion, goes with this "
                              "write. The ledger checks it again.");
    case Case::unavailable:
        return lessonReportGapCopy(gap, lessonId, to);
    case Case::checking:
        return QStringLiteral("Looking for this lesson's verification report\u2026");
    case Case::notNeeded:
        return std::nullopt;
    }
    return std::nullopt;
}

bool LessonReport::operator==(const LessonReport &other) const {
    if (kind != other.kind)
        return false;
    // Only the field that belongs to the kind is compared; the other one has no meaning there and
    // must not make two reports differ.
    if (kind == Case::found)
        return artifactId == other.artifactId;
    if (kind == Case::unavailable)
        return gap == other.gap;
    return true;
}

} // namespace overbrow
