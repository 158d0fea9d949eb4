/*
 * Keeps the two texts of each harness, one for the command line and one for display, and finds a
 * harness again from text. Both lookups walk allCases() and compare against what the two switches
 * return, so a new enumerator needs a case in each switch and an entry in allCases(), or text will
 * not find it.
 */
#include "Overbrow/Workspace/TarnwickHarnessID.h"

namespace overbrow {

QString TarnwickHarnessID::rawValue() const {
    switch (value_) {
    case codex:
        return QStringLiteral("codex");
    case claudeCode:
        return QStringLiteral("claude-code");
    case opencode:
        return QStringLiteral("opencode");
    case grok:
        return QStringLiteral("grok");
    case pi:
        return QStringLiteral("pi");
    }
    return {};
}

QString TarnwickHarnessID::label() const {
    switch (value_) {
    case codex:
        return QStringLiteral("Codex");
    case claudeCode:
        return QStringLiteral("Claude Code");
    case opencode:
        return QStringLiteral("OpenCode");
    case grok:
        return QStringLiteral("Grok");
    case pi:
        return QStringLiteral("Pi");
    }
    return {};
}

std::optional<TarnwickHarnessID> TarnwickHarnessID::fromRawValue(const QString &raw) {
    for (TarnwickHarnessID h : allCases()) {
        if (h.rawValue() == raw)
            return h;
    }
    return std::nullopt;
}

std::optional<TarnwickHarnessID> TarnwickHarnessID::matching(const QString &text) {
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return std::nullopt;
    // The input is already lower case, so "Claude-Code" is found here as the raw value
    // "claude-code".
    if (auto exact = fromRawValue(t))
        return exact;
    QString d = t;
    d.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (TarnwickHarnessID h : allCases()) {
        const QString label = h.label().toLower();
        QString spacedRaw = h.rawValue();
        spacedRaw.replace(QLatin1Char('-'), QLatin1Char(' '));
        // "claude code" misses the exact lookup for want of a hyphen and is matched here, both as
        // a label and as a raw value with its hyphen replaced.
        if (label == t || label == d || spacedRaw == t)
            return h;
    }
    return std::nullopt;
}

} // namespace overbrow
