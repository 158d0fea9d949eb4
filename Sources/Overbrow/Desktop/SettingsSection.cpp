/*
 * Answers questions about a settings section from one static table and builds the rows its pane
 * lists. The anonymous text() turns the enumerator into a table index, and the id, title, group,
 * subtitle and anchor lookups go through it. The raw English id is the stable key: both
 * fromRawValue() functions search for it, while title() is for display.
 * SettingsPaneCatalog::rows() has hand-written rows for five sections and derives a single row for
 * the other ten. Nothing here changes after the table is built, so calls can come in any order.
 */
#include "Overbrow/Desktop/SettingsSection.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DesktopWords.h"

namespace overbrow {

namespace {

using S = SettingsSection;
using G = SettingsSectionGroup;
using Row = SettingsPaneRow;
using State = SettingsPaneRow::State;
namespace Copy = AppCopy::Settings;

// The subtitle and anchor are kept as function pointers, so the copy is fetched when a caller asks
// for it and not when the table is built.
struct SectionText {
    const char16_t *id;
    G group;
    const QString &(*subtitle)();
    const QString &(*anchor)(); // none: "§6.1 (" followed by the id and ")"
};

// The enumerator's number is the index, so the entries must stand in the order of the
// SettingsSection declaration: S::voice is 9 and table[9] is "Voice". A section inserted in one
// place only would give all later sections the wrong text, and there is no bounds check. The
// returned reference stays valid because the table is static.
const SectionText &text(S section) {
    static const SectionText table[] = {
        {u"This Mac", G::general, Copy::thisMacSubtitle, nullptr},
        {u"Sidebar", G::general, Copy::sidebarSubtitle, nullptr},
        {u"While I was gone", G::general, Copy::whileIWasGoneSubtitle, nullptr},
        {u"Text the assistant", G::general, Copy::textAssistantSubtitle, Copy::textAssistantAnchor},
        {u"Notifications", G::general, Copy::notificationsSubtitle, nullptr},
        {u"Assistant", G::accountAndAssistant, Copy::assistantSubtitle, Copy::assistantAnchor},
        {u"Account", G::accountAndAssistant, Copy::accountSubtitle, nullptr},
        {u"Plan", G::accountAndAssistant, Copy::planSubtitle, nullptr},
        {u"Assistant mode", G::accountAndAssistant, Copy::assistantModeSubtitle, nullptr},
        {u"Voice", G::accountAndAssistant, Copy::voiceSubtitle, nullptr},
        {u"Policy", G::accountAndAssistant, Copy::policySubtitle, nullptr},
        {u"Privacy", G::accountAndAssistant, Copy::privacySubtitle, nullptr},
        {u"Setup", G::support, Copy::setupSubtitle, nullptr},
        {u"About", G::support, Copy::aboutSubtitle, nullptr},
        {u"Help and support", G::support, Copy::helpSubtitle, nullptr},
    };
    return table[static_cast<int>(section)];
}

// The note goes into the state's detail, apart from the row's own detail, which is the text a row
// view shows. Ids are read as Latin-1, so keep them plain ASCII.
Row wired(const char *id, const QString &title, const QString &detail, const QString &note) {
    return {QString::fromLatin1(id), title, detail, State::wired(note)};
}

Row notBuilt(const char *id, const QString &title, const QString &detail) {
    return {QString::fromLatin1(id), title, detail, State::notBuilt()};
}

} // namespace

QString SettingsSections::id(SettingsSection section) {
    return QString::fromUtf16(text(section).id);
}

// The inverse of id(), found by comparing against each section in turn. A displayed title is not a
// key: where rewording changes the text, looking the title up finds nothing.
std::optional<SettingsSection> SettingsSections::fromRawValue(const QString &raw) {
    for (S section : allCases)
        if (id(section) == raw)
            return section;
    return std::nullopt;
}

QString SettingsSections::title(SettingsSection section) {
    return DesktopWords::reword(text(section).id);
}

SettingsSectionGroup SettingsSections::group(SettingsSection section) {
    return text(section).group;
}

QString SettingsSections::subtitle(SettingsSection section) {
    return text(section).subtitle();
}

QString SettingsSections::specAnchor(SettingsSection section) {
    if (const auto own = text(section).anchor)
        return own();
    return QStringLiteral(u"§6.1 (") + id(section) + QLatin1Char(')');
}

QString SettingsSectionGroups::id(SettingsSectionGroup group) {
    switch (group) {
    case G::general:
        return QStringLiteral("General");
    case G::accountAndAssistant:
        return QStringLiteral("Account and assistant");
    case G::support:
        return QStringLiteral("Support");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a group added without a name.
    return {};
}

std::optional<SettingsSectionGroup> SettingsSectionGroups::fromRawValue(const QString &raw) {
    for (G group : allCases)
        if (id(group) == raw)
            return group;
    return std::nullopt;
}

// Filters the full list, so the result keeps that list's order: G::support gives setup, about and
// helpAndSupport. Groups are compared through their ids, which therefore have to stay distinct.
std::vector<SettingsSection> SettingsSectionGroups::sections(SettingsSectionGroup group) {
    std::vector<SettingsSection> found;
    for (S section : SettingsSections::allCases)
        if (id(SettingsSections::group(section)) == id(group))
            found.push_back(section);
    return found;
}

// The result is never empty. Wired and unbuilt rows are mixed here, and a caller that wants one
// kind filters with isWired(), as ThisMacPane does to keep only "usage-counts" and
// "crash-reports".
std::vector<SettingsPaneRow> SettingsPaneCatalog::rows(SettingsSection section) {
    switch (section) {
    case S::thisMac:
        return {
            wired("permissions", QStringLiteral("Permission status"),
                  QStringLiteral("Read-only from the shell's real states: the hook sink's "
                                 "listening state, the agent-hook install status, and the "
                                 "launch-at-login service status."),
                  QStringLiteral("shown above as read-only rows")),
            wired("hook-sink", QStringLiteral("Hook sink"),
                  QStringLiteral("The local UNIX socket agents write to. On by default "
                                 "(local-only, observe + decide over the held connection)."),
                  QStringLiteral("on/off switch is live")),
            wired("login-item", QStringLiteral("Run at login"), Copy::loginItemDetail(),
                  QStringLiteral("toggle is live, status shows system truth")),
            notBuilt("usage-counts", QStringLiteral("Usage counts"), Copy::usageCountsDetail()),
            notBuilt("crash-reports", QStringLiteral("Crash reports"), Copy::crashReportsDetail()),
        };
    case S::policy:
        return {
            wired("policy-file", QStringLiteral("Local policy"),
                  QStringLiteral(u"policy.json + a local evaluator ARE real — in the notch's "
                                 u"Policy tab (load / edit / save, validate → backup → atomic "
                                 u"0600 write)."),
                  QStringLiteral("pointer to the notch's Policy tab")),
            notBuilt("policy-team", QStringLiteral("Team policy"), Copy::teamPolicyDetail()),
        };
    case S::privacy:
        return {
            wired("privacy-catalog", Copy::privacyCatalogTitle(),
                  QStringLiteral(u"A privacy catalog exists for this shell: the sink reads hook "
                                 u"events agents send it, the shelf keeps dropped-file metadata "
                                 u"only, history keeps summaries and tool-call steps (input and "
                                 u"output) redacted before they are written and size-limited — "
                                 u"pattern redaction cannot catch every sensitive value — and "
                                 u"reads back the last 7 days."),
                  QStringLiteral("static truth, no controls yet")),
            notBuilt("privacy-matrix", QStringLiteral("Per-surface privacy matrix"),
                     Copy::privacyMatrixDetail()),
        };
    case S::setup:
        return {
            wired("onboarding", QStringLiteral("Run setup again"),
                  QStringLiteral("The 8-step onboarding flow can be reopened (the skeleton "
                                 "exists; the Onboarding flow is buildable on demand)."),
                  QStringLiteral("button below reopens the flow")),
            notBuilt("import", QStringLiteral("Bring in work from an earlier version"),
                     Copy::importDetail()),
        };
    case S::about:
        return {
            wired("version", QStringLiteral("Version"),
                  QStringLiteral("overbrow, a bare build of the executable from its source "
                                 "folder (not a packaged install); no updater, no release "
                                 "notes channel."),
                  QStringLiteral("static truth")),
            notBuilt("updates", QStringLiteral("Updates"), Copy::updatesDetail()),
        };
    // A section without rows of its own lands here, so one newly added to the enumeration shows as
    // not built until it gets a case.
    default:
        break;
    }
    // The raw id serves as both row id and title, without the rewording that title() applies. For
    // S::voice the row is "Voice", "Voice", then the subtitle with the sentence below added; the
    // literal's leading space separates the two.
    const QString name = SettingsSections::id(section);
    return {{name, name,
             SettingsSections::subtitle(section) + QStringLiteral(" Not built in this shell."),
             State::notBuilt()}};
}

} // namespace overbrow
