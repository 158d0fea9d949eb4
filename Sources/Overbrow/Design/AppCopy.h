#pragma once

// The user-facing texts of the notch shell, grouped by the screen that shows them. Several
// screens share a wording, so they take it from here. Numbers are written in plain decimal
// and the words around them are not inflected.

#include <QString>

namespace overbrow::AppCopy {

struct Page {
    QString headline;
    QString note;
    bool operator==(const Page &) const = default;
};

// The reference that the main window's destination catalogue gives to a destination with a
// page of its own ("OWN-PAGE").
const QString &ownPageAnchor();

namespace Destinations {
const Page &agents();
const Page &sessions();
const Page &whileIWasGone();
const Page &connections();
const Page &models();
const Page &inbox();
const Page &settings(); // its note is the empty text
const Page &investigations();
const Page &recall();
} // namespace Destinations

namespace MainWindow {
const QString &agentsPointerTitle();
// The clause is inserted exactly as given: it carries its own trailing comma and blank.
QString agentsPointerBody(const QString &installerClause);
const QString &briefingCaption();
const QString &sessionsCaption();
} // namespace MainWindow

namespace Notch {
// "Tarnwick notch — N sessions, M waiting on you. Activate to open."
QString closedStripLive(qint64 sessions, qint64 waiting);
const QString &closedStripIdle();
const QString &closedStripFirstRun();
const QString &askPlaceholder();
} // namespace Notch

namespace Agents {
const QString &noAgentsRunning();
const QString &workingDetail();
const QString &handOffHint();
const QString &noUsageMeasurement();
const QString &connectSubtitle();
const QString &coexistenceCopy();
const QString &coexistenceHelp();
const QString &addedEntriesLabel();
const QString &coexistencePlanWarning();
const QString &coexistenceStatusFlag();
const QString &loginItemHelp();
const QString &loginItemError();
const QString &bridgeLinkMapNote();
// On a held request that the starter policy judged because the user's policy file is there but
// could not be used: "Judged by the starter policy — " and why the file was not used.
QString starterPolicyNotice(const QString &fileProblem);
} // namespace Agents

namespace LimitCard {
const QString &usageHeadline();
const QString &rateHeadline();
const QString &quotaHeadline();
const QString &contextHeadline();
const QString &usageHelp();
const QString &rateHelp();
const QString &quotaHelp();
const QString &contextHelp();
const QString &retryLabel();
const QString &retryHelp();
const QString &handOffLabel();
const QString &coexistenceNote();
// The follow-up that the retry queues: the reason, then " and I chose “Retry after this
// turn” — please continue the current task now."
QString retryPrompt(const QString &reason);
const QString &usageReason();
const QString &rateReason();
const QString &quotaReason();
const QString &contextReason();
} // namespace LimitCard

namespace Search {
const QString &placeholder();
const QString &emptyIndex();
const QString &noHits();
const QString &recentTitle();
const QString &resultsTitle();
// "N held".
QString count(qint64 n);
const QString &clearHelp();
} // namespace Search

namespace Demo {
const QString &heldNote();
const QString &heldClipTitle();
const QString &heldClipDetail();
const QString &heldLink1Title();
const QString &heldLink1Detail();
const QString &heldLink2Title();
const QString &heldLink2Detail();
const QString &handoffSenderName();
} // namespace Demo

namespace Handoff {
const QString &receivingInstructions();
const QString &observedPrefix();
} // namespace Handoff

namespace ImportedLedger {
const QString &demoHelp();
const QString &demoBadgeHelp();
const QString &sectionTitle();
const QString &notFoundTitle();
// The path is inserted unchanged.
QString notFoundBody(const QString &path);
const QString &emptyTitle();
} // namespace ImportedLedger

namespace Onboarding {
const QString &meetTitle();
const QString &meetBody();
const QString &seeBody();
} // namespace Onboarding

namespace Hotkeys {
const QString &talkTitle();
const QString &holdToTalkDeferred();
} // namespace Hotkeys

namespace Settings {
const QString &thisMacSubtitle();
const QString &sidebarSubtitle();
const QString &whileIWasGoneSubtitle();
const QString &textAssistantSubtitle();
const QString &notificationsSubtitle();
const QString &assistantSubtitle();
const QString &accountSubtitle();
const QString &planSubtitle();
const QString &assistantModeSubtitle();
const QString &voiceSubtitle();
const QString &policySubtitle();
const QString &privacySubtitle();
const QString &setupSubtitle();
const QString &aboutSubtitle();
const QString &helpSubtitle();
const QString &textAssistantAnchor();
const QString &assistantAnchor();
const QString &loginItemDetail();
const QString &loginItemSwitchNote();
// The value of the run-at-login status line when no executable can be registered.
const QString &loginItemNotFound();
const QString &usageCountsDetail();
const QString &crashReportsDetail();
const QString &teamPolicyDetail();
const QString &privacyCatalogTitle();
const QString &privacyMatrixDetail();
const QString &importDetail();
const QString &updatesDetail();
} // namespace Settings

namespace Misc {
const QString &policyVerdictHelp();
} // namespace Misc

namespace Routing {
const QString &noLongerWaiting();
} // namespace Routing

} // namespace overbrow::AppCopy
