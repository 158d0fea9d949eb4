/*
 * Trims the id before testing it, so a missing id and a blank one both take the picker key, while
 * " ab12 " from codex gives "codex:ab12".
 */
#include "Overbrow/Tabs/Workspaces/StableSessionKey.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow {

QString WorkspaceMembership::stableSessionKey(const RegistrySession &session) {
    const QString id = Text::trimmed(QString::fromStdString(session.sessionID.value_or("")));
    if (!id.isEmpty())
        return QString::fromStdString(session.key.agent) + u':' + id;
    return QString::fromStdString(session.key.pickerKey());
}

} // namespace overbrow
