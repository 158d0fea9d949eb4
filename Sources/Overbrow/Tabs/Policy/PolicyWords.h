#pragma once

// The words and colours the Policy tab shows effects, sample actions and rule matchers with.

#include "Overbrow/Design/DemoData.h"

#include "TarnwickProtocol/Policy/Policy.h"

#include <QColor>
#include <QString>

namespace overbrow::PolicyWords {

// The word policy files use: "allow", "ask", "require_second", "block".
QString effect(tarnwick::PolicyEffect effect);
// Allow green, ask and require-second amber, block red.
QColor effectColor(tarnwick::PolicyEffect effect);
// Allow green, ask amber, deny red.
QColor actionColor(DemoPolicyAction action);
// What a rule matches: its glob and regex, actions, paths, lowest risk and agents, joined
// with " · "; "matches everything" for a rule with none of them.
QString matcherText(const tarnwick::PolicyRuleSpec &rule);

} // namespace overbrow::PolicyWords
