#pragma once

// The small labelled chips of a held permission request: the risk class the classifier gave
// the action, the effect of the saved policy's verdict, and that a saved block rule already
// refused an allow attempt. Each is a text, a tint and a help text; nothing is drawn here.

#include "Overbrow/Intake/HookSinkRecords.h"

#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <QColor>
#include <QString>

#include <optional>

namespace overbrow {

struct VerdictChip {
    QString text;
    QColor tint;
    QString help;
    bool operator==(const VerdictChip &) const = default;
};

namespace VerdictChipModel {

// None without a risk class.
std::optional<VerdictChip> classChip(const std::optional<tarnwick::PolicyRisk> &risk);
// None without a verdict and for an ask verdict.
std::optional<VerdictChip> effectChip(const std::optional<tarnwick::PolicyVerdict> &verdict);
// "blocked by policy" for any refused attempt; none without one.
std::optional<VerdictChip> refusalChip(const std::optional<HookApprovalDecision> &refusedAttempt,
                                       const std::optional<std::string> &ruleReason);

} // namespace VerdictChipModel

} // namespace overbrow
