#pragma once

// The lines that say where the policy in force comes from: the user's policy.json on this
// machine or the starter policy, that it is no team policy, and the file's error when loading
// reported one.

#include "Overbrow/Stores/LocalPolicyStore.h"

#include <QStringList>

namespace overbrow::TeamPolicyLabel {

// Two lines, or three with a file error that is not empty.
QStringList lines(const LocalPolicyStore::Loaded &loaded);

} // namespace overbrow::TeamPolicyLabel
