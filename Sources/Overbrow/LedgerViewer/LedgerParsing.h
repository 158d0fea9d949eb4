#pragma once

// The strict reader of the ledger viewer's replies. It takes only the keys it knows, cleans
// the texts a user is shown of control, invisible and direction-changing characters, bounds
// long texts and long lists, and gives up the whole result on the first malformed value: a
// caller gets every record of a result or `invalid`, never a part.

#include "Overbrow/LedgerViewer/LedgerRecords.h"
#include "Overbrow/LedgerViewer/LedgerViewerError.h"
#include "Overbrow/LedgerViewer/NeedsPayload.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace overbrow::LedgerParsing {

// The most elements a list of a result may have; a longer list is refused, not shortened.
inline constexpr qsizetype maxItems = 500;
// The most user-perceived characters a capped text keeps.
inline constexpr qsizetype maxText = 4096;

// Tab, line feed and carriage return become spaces; the other controls, the C1 range, the
// zero-width marks and the directional embeddings, overrides and isolates are dropped; then
// spaces (the Unicode space separators and tab) go from both ends. Nothing is collapsed.
QString cleanText(const QString &text);
// The first `maxText` user-perceived characters.
QString capText(const QString &text);

// An internet date-time with its zone, with or without fractional seconds.
LedgerResult<QDateTime> parseStamp(const QString &text);

// The reply envelope of one call: the "result" of an "ok" reply (null when it has none).
LedgerResult<tarnwick::JSONValue> parseEnvelope(const QByteArray &body);
// Which failure a refusal is, from its HTTP status (0 inside an "ok": false reply), the
// viewer's error code and its message.
LedgerViewerError classify(int status, const QString &code, const QString &message);

LedgerResult<QList<LedgerInvestigation>> parseInvestigations(const tarnwick::JSONValue &result);
LedgerResult<LedgerInvestigation> parseInvestigation(const tarnwick::JSONValue &value);
LedgerResult<InvestigationDetail> parseInvestigationDetail(const tarnwick::JSONValue &result);
LedgerResult<LedgerFinding> parseFinding(const tarnwick::JSONValue &value);
LedgerResult<NeedsDecision> parseDecision(const tarnwick::JSONValue &value);
LedgerResult<NeedsLesson> parseLesson(const tarnwick::JSONValue &value);
LedgerResult<QList<NeedsLesson>> parseLessons(const tarnwick::JSONValue &result);
LedgerResult<LedgerLessonDetail> parseLessonDetail(const tarnwick::JSONValue &result);
LedgerResult<QList<RecallHit>> parseRecall(const tarnwick::JSONValue &result);
// Whether a scan among the observations reports that it did not cover everything.
bool scanCoverageIncomplete(const tarnwick::JSONArray &observations);

LedgerResult<NeedsPayload> parseNeedsAttention(const tarnwick::JSONValue &result);
// The value of "reviewFlagsByDecision" / "reviewByDecision"; none when the key is absent.
LedgerResult<std::map<QString, QList<ReviewFlag>>>
parseReviewFlags(const tarnwick::JSONValue *value);
LedgerResult<std::map<QString, ReviewPacket>> parseReviewPackets(const tarnwick::JSONValue *value);

} // namespace overbrow::LedgerParsing
