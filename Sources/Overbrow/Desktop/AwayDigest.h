#pragma once

// How the desktop digests sort the sessions of the local history: three buckets (needs you,
// went wrong, finished), the rule that puts a session in one, the line that names it, and the
// outcome codes of one session read from its timeline and its decision records.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QStringList>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace overbrow {

class HistoryStore;
class ReceiptsStore;

enum class AwayBucket { needsYou, wentWrong, finished };

namespace AwayBuckets {
inline constexpr std::array<AwayBucket, 3> allCases{AwayBucket::needsYou, AwayBucket::wentWrong,
                                                    AwayBucket::finished};
// "Needs you", "Went wrong", "Finished".
QString title(AwayBucket bucket);
} // namespace AwayBuckets

namespace AwayDigest {
// "denied", "expired", "hookGone", "blockedByPolicy"; compared exactly.
const std::set<std::string> &badOutcomes();
// A session waiting for approval needs the user whatever its outcomes; otherwise one bad code
// makes it go wrong, and everything else has finished.
AwayBucket bucket(RegistrySession::State state, const std::vector<std::string> &outcomes);
// "Still running" for a working session in the finished bucket, else the bucket's title.
QString subtitle(RegistrySession::State state, AwayBucket bucket);
} // namespace AwayDigest

namespace AwayHistoryCodes {
// The codes of the session's timeline entries that carry an outcome, in order and repeats
// kept, then each decision record's code not yet in the list.
std::vector<std::string> codes(const RegistrySessionKey &key, const HistoryStore &history,
                               const ReceiptsStore &receipts);
std::vector<std::string> codes(const RegistrySessionKey &key, const HistoryStore &history);
} // namespace AwayHistoryCodes

} // namespace overbrow
