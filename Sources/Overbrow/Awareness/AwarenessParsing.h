#pragma once

// The strict reader of the ledger viewer's awareness summary. The whole reply is refused on
// the first value that breaks a rule: a caller gets every row of a summary or `invalid`,
// never a part, and no field falls back to a default.

#include "Overbrow/Awareness/AwarenessSummary.h"
#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QString>

#include <optional>

namespace overbrow::AwarenessParsing {

// The most rows one list may carry; a longer list is refused, not cut.
inline constexpr qsizetype maxRows = 100;
// The most user-perceived characters a cursor may have.
inline constexpr qsizetype maxCursor = 2048;

// The call's params: "top" clamped to 1…20, "sinceHours" to 1…168, and "ifCursor" only for a
// cursor that is given and not empty.
tarnwick::JSONObject params(int top, int sinceHours, const std::optional<QString> &ifCursor);

// The call's result value: the summary form, or the unchanged form when it has "unchanged".
LedgerResult<AwarenessResult> parse(const tarnwick::JSONValue &result);

} // namespace overbrow::AwarenessParsing
