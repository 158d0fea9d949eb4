#pragma once

#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QString>

namespace overbrow {

class TarnwickAgentService;

// The wording and the offered action of one harness row of the agent settings.
namespace TarnwickAgentSettings {

QString detail(TarnwickHarnessID harness, const TarnwickAgentService &agents);
bool offersConnect(TarnwickHarnessID harness, const TarnwickAgentService &agents);
// Asked first: a row shows Connect only when Disconnect is not offered.
bool offersDisconnect(TarnwickHarnessID harness, const TarnwickAgentService &agents);

} // namespace TarnwickAgentSettings

} // namespace overbrow
