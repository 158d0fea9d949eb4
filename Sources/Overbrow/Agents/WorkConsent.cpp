/*
 * Stores in the user defaults which harnesses may be connected, as a list of allowed and a list of
 * disconnected ones, next to a session listing flag and a version number. record writes a complete
 * answer, while allow and disallow move a single harness from one list to the other. Each list is
 * read, changed and written back whole, and automatic connection depends on both.
 */
#include "Overbrow/Agents/WorkConsent.h"

#include "Overbrow/Foundation/UserDefaults.h"

#include <algorithm>

namespace overbrow {

TarnwickHarnessSet WorkConsentStore::agents(const QString &key) const {
    TarnwickHarnessSet result;
    // A missing key gives an empty set. Raw values that match no known harness are skipped, so the
    // next save of that list removes them from the defaults as well.
    for (const QString &raw : defaults->stringArrayValue(key).value_or(QStringList{})) {
        if (auto harness = TarnwickHarnessID::fromRawValue(raw))
            result.insert(*harness);
    }
    return result;
}

void WorkConsentStore::save(const TarnwickHarnessSet &harnesses, const QString &key) const {
    std::vector<std::string> raws;
    for (TarnwickHarnessID h : harnesses)
        raws.push_back(h.rawValue().toStdString());
    // Plain byte order of the raw values, whatever order the set keeps.
    std::sort(raws.begin(), raws.end());
    QStringList list;
    for (const std::string &raw : raws)
        list << QString::fromStdString(raw);
    defaults->setStringArray(key, list);
}

// The allowed list is replaced, but the disconnected list is merged, so harnesses that were not
// offered keep their earlier entry there. With Codex and Grok offered and only Codex allowed, Grok
// joins the disconnected list and Codex leaves it.
void WorkConsentStore::record(const TarnwickHarnessSet &offered, const TarnwickHarnessSet &allowed,
                              bool listsSessions) const {
    save(allowed, allowedAgentsKey);
    TarnwickHarnessSet disconnected = agents(disconnectedAgentsKey);
    disconnected.insert(offered.begin(), offered.end());
    for (TarnwickHarnessID h : allowed)
        disconnected.erase(h);
    save(disconnected, disconnectedAgentsKey);
    defaults->setBool(listSessionsKey, listsSessions);
    defaults->setInteger(consentVersionKey, 1);
}

void WorkConsentStore::allow(TarnwickHarnessID harness) const {
    TarnwickHarnessSet allowed = agents(allowedAgentsKey);
    allowed.insert(harness);
    save(allowed, allowedAgentsKey);
    TarnwickHarnessSet disconnected = agents(disconnectedAgentsKey);
    disconnected.erase(harness);
    save(disconnected, disconnectedAgentsKey);
}

void WorkConsentStore::disallow(TarnwickHarnessID harness) const {
    TarnwickHarnessSet allowed = agents(allowedAgentsKey);
    allowed.erase(harness);
    save(allowed, allowedAgentsKey);
    TarnwickHarnessSet disconnected = agents(disconnectedAgentsKey);
    disconnected.insert(harness);
    save(disconnected, disconnectedAgentsKey);
}

// A harness found in both lists is refused, so the disconnected list wins.
bool WorkConsentStore::mayAutoConnect(TarnwickHarnessID harness) const {
    if (!consentAnswered())
        return false;
    if (!agents(allowedAgentsKey).contains(harness))
        return false;
    return !agents(disconnectedAgentsKey).contains(harness);
}

qint64 WorkConsentStore::consentVersion() const {
    return defaults->integerValue(consentVersionKey).value_or(0);
}

// A stored true has no effect until consentAnswered() holds.
bool WorkConsentStore::listsSessions() const {
    return consentAnswered() && defaults->boolValue(listSessionsKey).value_or(false);
}

} // namespace overbrow
