/*
 * Runs an approval through ordered checks where the first match decides, so a refusal wins over a
 * hold and whatever no check stops is allowed.
 */
#include "TarnwickProtocol/Policy/TeamGate.h"

namespace tarnwick {

TeamGateVerdict teamGateEvaluate(const TeamGateInput &input, std::int64_t spendHoldCents) {
    if (input.teammateRole == TeamGateRole::viewer) {
        return TeamGateVerdict::refused("viewers cannot approve");
    }
    const auto risk = policyRiskFromWire(input.classLetter);
    const bool offMac = input.channel != TeamGateChannel::mac;
    // An unrecognised class leaves risk empty and is refused here, just like one above e.
    if (offMac && !(risk && *risk <= PolicyRisk::e)) {
        return TeamGateVerdict::refused("class " + input.classLetter + " needs the Mac");
    }
    if (input.channel == TeamGateChannel::text && !input.textingOn) {
        return TeamGateVerdict::refused("texting is off");
    }
    if (offMac && risk == PolicyRisk::e && input.macRequiredForE) {
        return TeamGateVerdict::refused("class e needs the Mac");
    }
    if (input.fileDeletion) {
        return TeamGateVerdict::held("file deletion is held");
    }
    // Strictly over: with a hold line of 5000, 5000 passes and 5001 is held; an absent spend
    // passes.
    if (input.spendCents && *input.spendCents > spendHoldCents) {
        return TeamGateVerdict::held("spend over the hold line");
    }
    return TeamGateVerdict::allowed();
}

} // namespace tarnwick
