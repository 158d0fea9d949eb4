/*
 * Supplies the shell's display texts: fixed wordings come from functions that build their string
 * on the first call and hand out a reference to it, while sentences that take an argument are put
 * together on each call and returned by value. Two macros generate the fixed ones, so a text is
 * one entry here plus its declaration in the header. Product names come from Branding, and
 * wordings that speak of the Mac or its features mostly pass through DesktopWords::reword before
 * they are stored. Some texts are made from others in this file, so changing a shared piece such
 * as buildTool() or retryLabel() changes several sentences at once.
 */
#include "Overbrow/Design/AppCopy.h"

#include "Overbrow/Design/Branding.h"
#include "Overbrow/Design/DesktopWords.h"

namespace overbrow::AppCopy {

// Defines a function whose text is a local static, initialised once even when several threads make
// the first call together. The delay matters: a value may call Branding, DesktopWords or another
// text here, and as namespace-scope objects these would depend on the initialisation order between
// source files. The reference stays valid until the statics are destroyed at exit, and whatever
// the value expression returned on the first call is kept for the whole run. Commas inside a
// literal or inside parentheses don't split the macro's arguments; a bare comma would.
#define OVERBROW_TEXT(name, value)                                                                 \
    const QString &name() {                                                                        \
        static const QString text = value;                                                         \
        return text;                                                                               \
    }

// The same pattern for a headline and note pair. The braces fill Page's members in their declared
// order, so swapping the two arguments, or the two members in the header, would compile and
// silently exchange the texts.
#define OVERBROW_PAGE(name, headline, note)                                                        \
    const Page &name() {                                                                           \
        static const Page page{headline, note};                                                    \
        return page;                                                                               \
    }

namespace {
// The tool that builds the bare, unpackaged executable.
QString buildTool() {
    // Five login-item texts, two in Agents and three in Settings, splice this word into the middle
    // of a sentence. The pieces around it carry the blanks, as in "(the bare " + "cmake" + "
    // binary cannot register", so the word itself must have none at either end.
    return QStringLiteral("cmake");
}
} // namespace

// A marker rather than prose: it isn't reworded, so it stays exactly these characters. Code that
// needs to recognise it should compare with this function instead of spelling the marker out
// again.
OVERBROW_TEXT(ownPageAnchor, QStringLiteral("OWN-PAGE"))

namespace Destinations {
// The notes describe what the pages do and don't do, so a change in a page's behaviour needs a
// change here too. The 7-day span is typed out in three of these notes and again in both captions
// of MainWindow; no shared constant ties them together. The note of settings is a
// default-constructed QString, which is null as well as empty, so a caller should test it with
// isEmpty() before laying out a line for it.
OVERBROW_PAGE(agents, QStringLiteral("Every agent session, together."),
              QStringLiteral("Live registry rows, approval controls, the event ring and the ask "
                             "bar render here; the DEMO preview stays in the notch"))
OVERBROW_PAGE(sessions, QStringLiteral("Your local session history."),
              QStringLiteral("The persisted 7-day redacted history renders here with the "
                             "liveness rule; step-through replay stays in the notch; no raw "
                             "session files are read"))
OVERBROW_PAGE(whileIWasGone, QStringLiteral("What happened while you were away."),
              QStringLiteral("A digest of the 7-day local history, ledger receipts, held "
                             "approvals and queued follow-ups; no calendar or thread data"))
OVERBROW_PAGE(
    connections, QStringLiteral("Keys, add-ons and permissions."),
    DesktopWords::reword(u"Shows whether provider keys exist (Keychain; the value is never "
                         "displayed), that no packs are installed, the local policy label "
                         "and the hook-sink state"))
OVERBROW_PAGE(models, QStringLiteral("The models in use."),
              QStringLiteral(u"Per-provider model and base-URL settings and readiness from the "
                             u"bring-your-own-key registry; the network probe runs only from "
                             u"Settings › Assistant; no model-server discovery"))
OVERBROW_PAGE(inbox, QStringLiteral("Decisions waiting for you."),
              QStringLiteral("Held agent permissions and security decisions, including proposed "
                             "decisions and in-flight lessons from the local ledger"))
OVERBROW_PAGE(settings, DesktopWords::reword(u"Preferences for this Mac."), QString())
OVERBROW_PAGE(investigations, QStringLiteral("Investigations recorded in the ledger."),
              QStringLiteral("Read-only list and detail from the local ledger viewer "
                             "(`ostrel-app up`); observations, tasks and contributions are "
                             "counted, not listed; nothing here writes, decisions are made on "
                             "Needs-you"))
OVERBROW_PAGE(recall, QStringLiteral("Ask the ledger what it remembers."),
              QStringLiteral("Read-only deterministic search of the ledger's memory through the "
                             "local viewer; the 7-day local session history is the Sessions "
                             "page; no model, no writes"))
} // namespace Destinations

namespace MainWindow {
// This title and agentsPointerBody below both say where the agents are found, so they need to
// change together.
OVERBROW_TEXT(agentsPointerTitle, QStringLiteral("Agents live in the notch"))

QString agentsPointerBody(const QString &installerClause) {
    // The clause lands inside a list. With "the installer, " the sentence runs "sessions,
    // approvals, the installer, and the ask composer"; with an empty clause it still reads
    // correctly as "sessions, approvals, and the ask composer". A clause without its trailing
    // comma and blank would run straight into "and".
    return QStringLiteral(u"The live Agents surface — sessions, approvals, ") + installerClause +
           QStringLiteral(u"and the ask composer — is the notch's Agents tab. ") +
           QStringLiteral("This window does not re-host it yet (v1 skeleton).");
}

// Adjacent literals are joined before compilation, so each piece must end with the blank that
// separates it from the next. In sessionsCaption only the first piece has the u prefix, and that
// is enough to make the whole joined literal UTF-16; dropping it there would turn the argument of
// reword into a narrow string.
OVERBROW_TEXT(briefingCaption,
              QStringLiteral("Digest of the last 7 days of local hook history, its ledger "
                             "receipts, the held approvals and the queued follow-ups. No "
                             "calendar and no absence-time journal."))
OVERBROW_TEXT(
    sessionsCaption,
    DesktopWords::reword(u"The last 7 days of hook history on this Mac, not raw session "
                         "files. Tool input and output are kept as redacted, size-limited "
                         "copies (pattern redaction cannot catch every sensitive value); "
                         "the step-through lives in the notch's Replay tab."))
} // namespace MainWindow

namespace Notch {
// Built on every call because the counts change; a text made with OVERBROW_TEXT would keep the
// numbers of its first call.
QString closedStripLive(qint64 sessions, qint64 waiting) {
    // QString::number ignores the locale, so 1200 appears as "1200" without a group separator. For
    // 3 and 1 the part after the name reads " — 3 sessions, 1 waiting on you. Activate to open."
    // Zero and negative counts get no wording of their own here, so choosing closedStripIdle
    // instead is up to the caller.
    return Branding::notchAccessibilityName() + QStringLiteral(u" — ") + QString::number(sessions) +
           QStringLiteral(" sessions, ") + QString::number(waiting) +
           QStringLiteral(" waiting on you. Activate to open.");
}
// Unlike the live and first-run texts, the idle one doesn't begin with the notch's name. The
// first-run text takes the name from Branding, so it follows a change of name without an edit
// here.
OVERBROW_TEXT(closedStripIdle, QStringLiteral("No agents running. Activate to open."))
OVERBROW_TEXT(closedStripFirstRun, Branding::notchAccessibilityName() +
                                       QStringLiteral(u" — connect your agents. Activate to open."))
OVERBROW_TEXT(askPlaceholder, QStringLiteral(u"Ask the assistant to do something…"))
} // namespace Notch

namespace Agents {
// The coexistence texts promise that another app's hook entries are neither changed nor removed,
// which binds whatever code writes the hook configuration. In coexistenceStatusFlag, U+FE0E after
// the warning sign asks for the plain text glyph instead of the emoji; it is invisible when typed
// directly, and the escape keeps it from being lost in an edit. The name of the autostart entry is
// typed out in loginItemHelp, loginItemError and the loginItemDetail of Settings, so renaming the
// entry means editing all three.
OVERBROW_TEXT(noAgentsRunning, QStringLiteral("No agents running"))
OVERBROW_TEXT(workingDetail, QStringLiteral("Working in its terminal"))
OVERBROW_TEXT(handOffHint, QStringLiteral("Pass this work to another agent."))
OVERBROW_TEXT(noUsageMeasurement, QStringLiteral("Usage is not measured for this session."))
OVERBROW_TEXT(
    connectSubtitle,
    Branding::displayName() +
        QStringLiteral(" shows what your agents are doing by reading the hooks they already write"))
OVERBROW_TEXT(coexistenceCopy,
              QStringLiteral(u"Another notch app's hooks are also installed — our installer adds "
                             u"separate entries; both apps can receive events"))
OVERBROW_TEXT(coexistenceHelp,
              QStringLiteral("Another notch app's hook script is registered alongside ours; "
                             "coexistence by design, neither installer touches the other's "
                             "entries"))
OVERBROW_TEXT(addedEntriesLabel,
              QStringLiteral(u"ADDED ENTRIES ONLY — existing hooks (including another app's) are "
                             u"never modified or removed"))
OVERBROW_TEXT(coexistencePlanWarning,
              QStringLiteral("Another notch app's own hooks are present in the config. Our entry "
                             "is ADDED alongside; their entries are never modified or removed, "
                             "and both notch shells will receive the same events."))
OVERBROW_TEXT(coexistenceStatusFlag,
              QStringLiteral(u"\u26A0\uFE0E Another notch app's hooks present"))
// Launch at login is an autostart entry here, written for the installed application, where
// the packaged app registers its bundle with the system's login items on a Mac.
OVERBROW_TEXT(loginItemHelp,
              QStringLiteral(u"Opt-in, default off — nothing registers until you flip this on. "
                             u"Writes the autostart entry app.vantrel.notch.desktop so the "
                             u"desktop launches the shell at login; needs the installed "
                             u"application (the bare ") +
                  buildTool() +
                  QStringLiteral(u" binary cannot register — the error shows here and the "
                                 u"toggle snaps back). System truth (whether the entry exists) "
                                 u"is what loginItemStatus reports, not this flag."))
OVERBROW_TEXT(loginItemError,
              QStringLiteral("Launch at login registers the installed app (autostart entry "
                             "app.vantrel.notch.desktop); the bare ") +
                  buildTool() + QStringLiteral(" binary cannot register."))
OVERBROW_TEXT(bridgeLinkMapNote,
              QStringLiteral("~/Library/Application Support/TarnwickDesktop/bridge/)."))
QString starterPolicyNotice(const QString &fileProblem) {
    // The problem text ends the sentence as given: no full stop is added, and an empty one would
    // leave the line ending in the dash and a blank.
    return QStringLiteral(u"Judged by the starter policy — ") + fileProblem;
}
} // namespace Agents

namespace LimitCard {
// Each of the four kinds, usage, rate, quota and context, has a headline, a help text and, further
// down, a reason. A further kind needs all three, with their declarations. The help texts state
// that detection is a literal match with no action taken, so they hold only while the detecting
// code works that way.
OVERBROW_TEXT(usageHeadline, QStringLiteral("Usage limit reached"))
OVERBROW_TEXT(rateHeadline, QStringLiteral("Rate limit hit"))
OVERBROW_TEXT(quotaHeadline, QStringLiteral("Credit balance is too low"))
OVERBROW_TEXT(contextHeadline, QStringLiteral("Context is running low"))
OVERBROW_TEXT(usageHelp,
              QStringLiteral(u"The agent's own event says its usage limit was hit. Detected by "
                             u"literal match — the shell read it as data, nothing was acted on."))
OVERBROW_TEXT(rateHelp,
              QStringLiteral(u"The agent's own event says it hit a rate limit. Detected by "
                             u"literal match — the shell read it as data, nothing was acted on."))
OVERBROW_TEXT(quotaHelp,
              QStringLiteral(u"The agent's own event says its credit/quota balance stopped the "
                             u"run. Detected by literal match — the shell read it as data, "
                             u"nothing was acted on."))
OVERBROW_TEXT(contextHelp,
              QStringLiteral(u"The agent's own event says its context is near auto-compact. "
                             u"Detected by literal match — the shell read it as data, nothing "
                             u"was acted on."))
OVERBROW_TEXT(retryLabel, QStringLiteral("Retry after this turn"))
OVERBROW_TEXT(retryHelp,
              QStringLiteral(u"Queue a follow-up now — it is delivered when this session's next "
                             u"Stop hook fires (§5.5). Requires the sink to be on."))
OVERBROW_TEXT(handOffLabel, QStringLiteral("Hand off to another agent"))
OVERBROW_TEXT(coexistenceNote,
              QStringLiteral(u"Another notch app's hooks are also installed — both shells "
                             u"receive these events. A queued follow-up here is delivered by "
                             u"this shell's sink only."))

QString retryPrompt(const QString &reason) {
    return reason + QStringLiteral(u" and I chose “") + retryLabel() +
           QStringLiteral(u"” — please continue the current task now.");
}

OVERBROW_TEXT(usageReason, QStringLiteral("You hit your usage limit"))
OVERBROW_TEXT(rateReason, QStringLiteral("You hit a rate limit"))
OVERBROW_TEXT(quotaReason, QStringLiteral("Your credit balance stopped the run"))
OVERBROW_TEXT(contextReason, QStringLiteral("Your context is running low"))
} // namespace LimitCard

namespace Search {
// emptyIndex and noHits cover different cases: the first says that nothing has been held so far,
// the second that items may exist but none fits the query. Showing the first for a failed search
// would tell the user that their items are gone.
OVERBROW_TEXT(placeholder, QStringLiteral("Search everything the shell has held"))
OVERBROW_TEXT(emptyIndex, QStringLiteral("Nothing is held yet. Clips, approvals and events show "
                                         "up here as the shell sees them."))
OVERBROW_TEXT(noHits, QStringLiteral("No held item matches this search."))
OVERBROW_TEXT(recentTitle, QStringLiteral("Most recent"))
OVERBROW_TEXT(resultsTitle, QStringLiteral("Results"))
QString count(qint64 n) {
    // The word is the same for every number: 0 gives "0 held" and 1 gives "1 held".
    return QString::number(n) + QStringLiteral(" held");
}
// Says that clearing leads back to the most recent items, so it fits only a search view that lists
// those when the query is empty.
OVERBROW_TEXT(clearHelp, QStringLiteral("Clear the query (back to the most recent items)"))
} // namespace Search

namespace Demo {
// Three of the details end in " · DEMO" as part of the string itself, which keeps the sample
// recognisable wherever the text is shown. heldNote and the titles have no such mark, so a view
// that shows them alone must label them as sample data by other means.
OVERBROW_TEXT(heldNote, QStringLiteral("Decision: ship notch search first. Review the pricing "
                                       "sheet and the plan tiers on Thursday."))
OVERBROW_TEXT(heldClipTitle, QStringLiteral("Claude: repair unstable test"))
OVERBROW_TEXT(heldClipDetail,
              QStringLiteral(u"The failure was a timing race in the fake clock. Fixed by awaiting "
                             u"the timer before the assertion. The full suite passes. · DEMO"))
// The example hosts of the demonstration links are reserved names that never resolve.
OVERBROW_TEXT(heldLink1Title, QStringLiteral("https://example.invalid/vector-search"))
OVERBROW_TEXT(heldLink1Detail, QStringLiteral(u"A short primer on turning sentences into vectors "
                                              u"and comparing them · DEMO"))
OVERBROW_TEXT(heldLink2Title, QStringLiteral("https://example.invalid/local-first"))
OVERBROW_TEXT(heldLink2Detail, QStringLiteral(u"Reading list on retrieval and software that keeps "
                                              u"data on your device · DEMO"))
OVERBROW_TEXT(handoffSenderName, QStringLiteral("vantrel"))
} // namespace Demo

namespace Handoff {
// The instructions refer to "the branch named above", so they make sense only after text that
// names a branch. observedPrefix ends in a colon and a blank, ready for the observation to be
// appended directly.
OVERBROW_TEXT(receivingInstructions,
              QStringLiteral("Pick up the task on the branch named above. Read the repository's "
                             "current state with git, complete what is left, and run the test "
                             "suite before you finish."))
OVERBROW_TEXT(observedPrefix, Branding::displayName() + QStringLiteral(" observed: "))
} // namespace Handoff

namespace ImportedLedger {
// The words DEMO and LIVE are typed into both help texts, so they have to match the labels on the
// control they explain. notFoundTitle is worded for a missing ledger, emptyTitle for a directory
// that exists but has no entries.
OVERBROW_TEXT(demoHelp, QStringLiteral("DEMO is sample data. LIVE is our receipts ledger plus an "
                                       "imported ledger directory (read-only)."))
OVERBROW_TEXT(demoBadgeHelp, QStringLiteral("Switch to LIVE for our receipts ledger and the "
                                            "imported ledger (read-only)"))
OVERBROW_TEXT(sectionTitle, QStringLiteral("Imported ledger (read-only)"))
OVERBROW_TEXT(notFoundTitle, QStringLiteral("Imported ledger not found"))
QString notFoundBody(const QString &path) {
    // Only the fixed tail goes through reword. The path is joined on outside that call, so a
    // folder name that happens to contain a word reword replaces is still shown as it is on disk.
    return QStringLiteral("Scanned ") + path +
           DesktopWords::reword(
               u" — no other notch app has written a ledger on this Mac. Nothing is "
               u"imported, nothing is written there.");
}
// Covers the remaining case beside notFoundBody: it takes no path, so a view that wants to show
// the location has to add it itself.
OVERBROW_TEXT(emptyTitle, QStringLiteral("Imported ledger directory exists but holds no entries"))
} // namespace ImportedLedger

namespace Onboarding {
// The name is joined on when the text is first used, so title and body both follow
// Branding::displayName(). seeBody promises that the shell never reads the screen and will ask
// before that changes; adding any capture therefore means revising this text and asking first.
OVERBROW_TEXT(meetTitle, QStringLiteral("Meet ") + Branding::displayName())
OVERBROW_TEXT(meetBody,
              Branding::displayName() +
                  QStringLiteral(" lives in the notch and watches your coding agents through a "
                                 "local hook. This shell is the security half: every permission "
                                 "request stops until you decide, and every decision is "
                                 "receipted locally."))
OVERBROW_TEXT(seeBody, DesktopWords::reword(
                           u"Features that read the screen need macOS Screen Recording "
                           "permission. THIS shell never reads the screen: no capture, no OCR, "
                           "no Lens. The moment that changes, it will ask here, first."))
} // namespace Onboarding

namespace Hotkeys {
// holdToTalkDeferred gives the reason the shortcut stays unregistered: a system-wide registration
// would take the key combination away from other programs while recording nothing. Once speech
// input exists and the key is registered, this text no longer applies.
OVERBROW_TEXT(talkTitle, QStringLiteral("Talk to the assistant"))
OVERBROW_TEXT(
    holdToTalkDeferred,
    DesktopWords::reword(u"No on-device speech pipeline exists in this shell; a registered "
                         u"hold-to-talk that records nothing would swallow ⌃⌥V system-wide "
                         u"for nothing — deferred-unregistered"))
} // namespace Hotkeys

namespace Settings {
// Several details state facts about the build, such as no usage counters and no crash reporter,
// and become untrue as soon as such a feature is added. loginItemDetail and loginItemSwitchNote
// both say that the error text explains a failed registration, so they rely on that error being
// displayed. loginItemNotFound starts in lower case because it is shown as a value on a status
// line, not as a sentence.
OVERBROW_TEXT(thisMacSubtitle,
              QStringLiteral("Permissions, usage counts and crash reports. Each is your choice."))
OVERBROW_TEXT(sidebarSubtitle, QStringLiteral("Which destinations stay in the sidebar."))
OVERBROW_TEXT(whileIWasGoneSubtitle, QStringLiteral("What the away digest covers, where it "
                                                    "looks, and how it reaches you."))
OVERBROW_TEXT(textAssistantSubtitle, QStringLiteral("Message your agents from your phone."))
OVERBROW_TEXT(notificationsSubtitle, QStringLiteral("Which agent events reach you as a banner or "
                                                    "in the notch, and when to stay quiet."))
OVERBROW_TEXT(assistantSubtitle, QStringLiteral("Where assistant replies come from: a hosted "
                                                "service, your own model, or your own key."))
OVERBROW_TEXT(accountSubtitle, QStringLiteral("Your account and your team."))
OVERBROW_TEXT(planSubtitle, QStringLiteral("Which plan you are on and what it includes."))
OVERBROW_TEXT(assistantModeSubtitle,
              DesktopWords::reword(u"How the assistant behaves on this Mac."))
OVERBROW_TEXT(voiceSubtitle, QStringLiteral("How the assistant listens and speaks."))
OVERBROW_TEXT(policySubtitle, QStringLiteral("The rules for what the assistant may use."))
OVERBROW_TEXT(privacySubtitle, QStringLiteral("What the shell reads, and what it never touches."))
OVERBROW_TEXT(setupSubtitle,
              QStringLiteral("Run setup again, or bring in work from an earlier version."))
OVERBROW_TEXT(aboutSubtitle, QStringLiteral("Version, updates and release notes."))
OVERBROW_TEXT(helpSubtitle, QStringLiteral("Get in touch, report a problem, or copy diagnostics."))
OVERBROW_TEXT(textAssistantAnchor, QStringLiteral(u"§6.1 (text-messaging section)"))
OVERBROW_TEXT(assistantAnchor, QStringLiteral(u"§6.1 (assistant section)"))
OVERBROW_TEXT(loginItemDetail,
              QStringLiteral(u"Writes the autostart entry app.vantrel.notch.desktop for the "
                             u"installed application. A bare ") +
                  buildTool() +
                  QStringLiteral(u" build of the executable cannot register — the error text "
                                 u"says so when it happens."))
OVERBROW_TEXT(loginItemSwitchNote,
              QStringLiteral(u"Adds or removes the autostart entry that starts the installed "
                             u"application when you log in. A bare ") +
                  buildTool() +
                  QStringLiteral(u" build of the executable cannot register; the error text says "
                                 u"so on failure."))
OVERBROW_TEXT(loginItemNotFound,
              QStringLiteral("not found (no executable to start at login: a bare ") + buildTool() +
                  QStringLiteral(" build of the executable cannot register)"))
OVERBROW_TEXT(usageCountsDetail, QStringLiteral("Some apps keep install and milestone counters. "
                                                "This shell keeps no usage counters and writes "
                                                "none."))
OVERBROW_TEXT(crashReportsDetail, QStringLiteral("No crash reporter is built in, so there is "
                                                 "nothing to opt into and nothing is ever "
                                                 "uploaded."))
OVERBROW_TEXT(teamPolicyDetail, QStringLiteral("Rules for what may be used on a hosted team."))
OVERBROW_TEXT(privacyCatalogTitle, QStringLiteral("What the shell reads"))
OVERBROW_TEXT(privacyMatrixDetail, QStringLiteral("A per-surface privacy matrix."))
OVERBROW_TEXT(importDetail, QStringLiteral("Importing work from an earlier version."))
OVERBROW_TEXT(updatesDetail, QStringLiteral("An update channel."))
} // namespace Settings

namespace Misc {
// The agent "you" and risk class D are fixed words in the text. If the evaluation it describes is
// run with another agent or class, this wording must be changed by hand.
OVERBROW_TEXT(policyVerdictHelp,
              QStringLiteral(u"Evaluated locally by the bundled policy engine (agent \"you\", "
                             u"risk class D) — nothing is enforced from here"))
} // namespace Misc

namespace Routing {
// Worded for a target that has gone by the time it is opened. It says only that the item may have
// been decided elsewhere, so it also fits one that disappeared for another reason.
OVERBROW_TEXT(noLongerWaiting, QStringLiteral(u"That item is no longer waiting — it may have been "
                                              u"decided elsewhere."))
} // namespace Routing

#undef OVERBROW_TEXT
#undef OVERBROW_PAGE

} // namespace overbrow::AppCopy
