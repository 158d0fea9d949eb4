#pragma once

// Small text tools for the free text of workspace records: a one-sentence preview, the record
// identifiers that a text cites, and a flat catalogue of a context's records.

#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace overbrow {

// Where a record stands in a workspace context.
enum class TarnwickRecordKind { goal, work, proposedDecision, acceptedDecision, finding, source };
QString label(TarnwickRecordKind kind);

// One labelled reference to a record (its path is not carried over).
struct TarnwickRecordRef {
    QString id;
    QString title;
    QString status;
    QString detail;
    TarnwickRecordKind kind = TarnwickRecordKind::work;
    bool operator==(const TarnwickRecordRef &) const = default;
};

namespace TarnwickRecordReading {

// Identifier prefixes, in the order they are tried.
const QStringList &prefixes();

// The text with its white space collapsed, up to and including the end of its first sentence
// (a ".", "?" or "!" after a word of two or more letters, followed by white space or the end).
QString preview(const QString &text);
// The record identifiers that the text cites, each once, in order of first appearance.
QStringList citedIDs(const QString &text);
// Every record of the context once: the goal, open work, proposed and accepted decisions,
// findings, then sources.
QList<TarnwickRecordRef> catalog(const TarnwickWorkspaceContext &context);
std::optional<TarnwickRecordRef> ref(const QString &id, const QList<TarnwickRecordRef> &refs);
// The position just after the identifier that starts at `at` among the user-perceived
// characters, or nothing.
std::optional<qsizetype> identifierEnd(const QStringList &characters, qsizetype at);

} // namespace TarnwickRecordReading

} // namespace overbrow
