/*
 * Turns policy values into the text and colours the tab draws, keeping no state between calls.
 * Effect, action and risk words are taken from the tarnwick raw-value functions, while the matcher
 * labels are fixed text here. Colours come from Look, and both colour functions fall through to
 * the stop colour.
 */
#include "Overbrow/Tabs/Policy/PolicyWords.h"

#include "Overbrow/Design/Look.h"

#include <QStringList>

namespace overbrow::PolicyWords {

namespace {

// A string_view need not end in a null byte, so the length is passed with the pointer.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString joined(const std::vector<std::string> &items) {
    QStringList parts;
    for (const std::string &item : items)
        parts << q(item);
    return parts.join(QLatin1Char(','));
}

} // namespace

QString effect(tarnwick::PolicyEffect effect) {
    return q(tarnwick::rawValue(effect));
}

QColor effectColor(tarnwick::PolicyEffect effect) {
    switch (effect) {
    case tarnwick::PolicyEffect::allow:
        return Look::doneFill();
    case tarnwick::PolicyEffect::ask:
    case tarnwick::PolicyEffect::requireSecond:
        return Look::waitFill();
    // Breaking out instead of returning means a value outside the enumerators also gets the stop
    // colour.
    case tarnwick::PolicyEffect::block:
        break;
    }
    return Look::stopFill();
}

QColor actionColor(DemoPolicyAction action) {
    switch (action) {
    case DemoPolicyAction::allow:
        return Look::doneFill();
    case DemoPolicyAction::ask:
        return Look::waitFill();
    case DemoPolicyAction::deny:
        break;
    }
    return Look::stopFill();
}

// Glob "git *" with paths "a" and "b" gives "glob git * · paths a,b". A list that is present but
// empty still adds its label, so such a rule doesn't read as matching everything.
QString matcherText(const tarnwick::PolicyRuleSpec &rule) {
    QStringList parts;
    if (rule.command) {
        if (rule.command->glob)
            parts << QStringLiteral("glob ") + q(*rule.command->glob);
        if (rule.command->regex)
            parts << QStringLiteral("regex ") + q(*rule.command->regex);
    }
    if (rule.actions) {
        QStringList words;
        for (const auto action : *rule.actions)
            words << q(tarnwick::rawValue(action));
        parts << QStringLiteral("actions ") + words.join(QLatin1Char(','));
    }
    if (rule.paths)
        parts << QStringLiteral("paths ") + joined(*rule.paths);
    if (rule.minRisk)
        parts << QStringLiteral("minRisk ") + q(tarnwick::rawWire(*rule.minRisk));
    if (rule.agents)
        parts << QStringLiteral("agents ") + joined(*rule.agents);
    if (parts.isEmpty())
        return QStringLiteral("matches everything");
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace overbrow::PolicyWords
