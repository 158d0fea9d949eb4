/*
 * Supplies the onboarding tour's words and step arithmetic, without widgets. The order of the
 * steps carries the tour: a step's integer value is also its index in allCases, and moving on,
 * moving back and the progress text all count with it. The texts and the action card are looked up
 * from the step, and the agents step also depends on whether the hook installer is included. The
 * model holds just the current step, and moves past either end leave it alone.
 */
#include "Overbrow/Desktop/OnboardingFlow.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Stores/LiveConnectionState.h"

namespace overbrow {

namespace {

using Step = OnboardingStep;

// Holds only while the enumerators count from zero in the order of allCases: meet is 0 and done is
// 7. A step inserted at different places in the two lists would make the moves land on the wrong
// step.
int indexOf(Step step) {
    return static_cast<int>(step);
}

} // namespace

// These strings are what fromRawValue compares with, so changing one means that a raw value in the
// old spelling no longer resolves.
QString OnboardingSteps::id(OnboardingStep step) {
    switch (step) {
    case Step::meet:
        return QStringLiteral("meet");
    case Step::permissions:
        return QStringLiteral("permissions");
    case Step::see:
        return QStringLiteral("see");
    case Step::agents:
        return QStringLiteral("agents");
    case Step::approve:
        return QStringLiteral("approve");
    case Step::hotkeys:
        return QStringLiteral("hotkeys");
    case Step::packs:
        return QStringLiteral("packs");
    case Step::done:
        return QStringLiteral("done");
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer. With no
    // default label, a compiler that warns about switches can point out a step added without its
    // case.
    return {};
}

// Compares the text with the id of each step in turn, so the match is exact and case-sensitive:
// "see" gives the see step, "See" gives nothing.
std::optional<OnboardingStep> OnboardingSteps::fromRawValue(const QString &raw) {
    for (Step step : allCases)
        if (id(step) == raw)
            return step;
    return std::nullopt;
}

QString OnboardingSteps::title(OnboardingStep step) {
    switch (step) {
    case Step::meet:
        return AppCopy::Onboarding::meetTitle();
    case Step::permissions:
        return QStringLiteral("What the shell may see");
    case Step::see:
        return QStringLiteral("Screen recording, explained");
    case Step::agents:
        return QStringLiteral("Connect your agents");
    case Step::approve:
        return QStringLiteral("Approvals, rehearsed");
    case Step::hotkeys:
        return QStringLiteral("Global hotkeys");
    case Step::packs:
        return QStringLiteral("Packs");
    case Step::done:
        return QStringLiteral("You're set");
    }
    return {};
}

// The flag is a parameter, so either wording can be had whatever this build includes; body()
// passes the build's own setting.
QString OnboardingSteps::bodyForAgents(bool installerEnabled, const QString &socketPath) {
    if (installerEnabled)
        return QStringLiteral(u"Approvals and steering work over a local hook. Connect Claude "
                              u"Code and Codex with the installer on the Agents tab — it says "
                              u"what it writes, keeps a copy of the agent's settings, then adds "
                              u"its entries. Nothing is installed until you press Install.");
    // The socket path is used in this wording alone; the installer text above ignores it.
    return QStringLiteral("Approvals and steering work over a local hook. ") +
           HookInstallerCopy::notIncludedNote(socketPath);
}

// The path matters to the agents step only and is ignored for the others.
QString OnboardingSteps::body(OnboardingStep step, const QString &socketPath) {
    switch (step) {
    case Step::meet:
        return AppCopy::Onboarding::meetBody();
    case Step::permissions:
        return QStringLiteral(u"The shell itself asks for almost nothing. Here is exactly what "
                              u"it holds right now — read from its real states, nothing "
                              u"requested.");
    case Step::see:
        return AppCopy::Onboarding::seeBody();
    case Step::agents:
        return bodyForAgents(AppFeatures::hookInstallerEnabled, socketPath);
    case Step::approve:
        return QStringLiteral(
            u"Rehearsal: an agent will hold a tool call and wait. You allow once, allow one "
            u"exact command for the session where the rule can be shown, or deny with a reason "
            u"— the reply bytes go back on the same connection, and a receipt line lands in "
            u"your local ledger. (No live rehearsal is wired into this flow yet — the real "
            u"thing happens on the notch's Agents tab.)");
    case Step::hotkeys:
        // The chords are control and alt here, as the list below spells them.
        return QStringLiteral(u"The global chords, all Ctrl+Alt. Only the ones with real "
                              u"actions are registered — the rest say why they are not.");
    case Step::packs:
        return QStringLiteral(u"Packs bundle surfaces for a job (Developer, Founder, Study, "
                              u"Markets). Not built here — the notch has five tabs and no pack "
                              u"system.");
    case Step::done:
        return QStringLiteral("The notch is live and approvals are receipted locally. Open the "
                              "main window whenever you want the desktop skeleton.");
    }
    return {};
}

// The index counts from zero, hence the added one: meet gives 0 + 1, "1 of 8", and done gives 7 +
// 1, "8 of 8".
QString OnboardingSteps::progress(OnboardingStep step) {
    return QString::number(indexOf(step) + 1) + QStringLiteral(" of ") +
           QString::number(allCases.size());
}

std::optional<OnboardingStep> OnboardingModel::stepAfter(OnboardingStep step) {
    const int next = indexOf(step) + 1;
    // From done, next is 8, which equals the size, so there is no step after it.
    if (next >= int(OnboardingSteps::allCases.size()))
        return std::nullopt;
    return OnboardingSteps::allCases[std::size_t(next)];
}

std::optional<OnboardingStep> OnboardingModel::stepBefore(OnboardingStep step) {
    const int before = indexOf(step) - 1;
    // From meet, before is -1. The test has to come while the number is still signed, because the
    // cast to std::size_t below would turn it into a huge index.
    if (before < 0)
        return std::nullopt;
    return OnboardingSteps::allCases[std::size_t(before)];
}

// On the last step stepAfter is empty and value_or keeps the current step, so callers need not
// test for the end first.
void OnboardingModel::advance() {
    step = stepAfter(step).value_or(step);
}

void OnboardingModel::goBack() {
    step = stepBefore(step).value_or(step);
}

// The label and the action are independent. A label without an action is a card that is shown but
// cannot be pressed, as for approve and packs; an action without a label, as for hotkeys, shows no
// card.
OnboardingCard OnboardingCard::card(OnboardingStep step, bool installerEnabled) {
    using A = OnboardingCardAction;
    switch (step) {
    case Step::meet:
    case Step::permissions:
    case Step::see:
        return {step, A::none, std::nullopt};
    case Step::agents:
        // This flag must be the one given to bodyForAgents, or the card could offer an installer
        // that the text says is not included.
        if (installerEnabled)
            return {step, A::connectAgents,
                    QStringLiteral(u"Open the Agents tab — hook installer")};
        return {step, A::none, HookInstallerCopy::notIncludedLabel()};
    case Step::approve:
        return {step, A::none, QStringLiteral("Rehearse an approval (not built)")};
    case Step::hotkeys:
        return {step, A::showHotkeys, std::nullopt};
    case Step::packs:
        return {step, A::none, QStringLiteral("Browse packs (not built)")};
    // The view makes no card from this one, since its row of buttons already offers the same
    // action on the last step.
    case Step::done:
        return {step, A::finishAndOpenMainWindow, QStringLiteral("Open the main window")};
    }
    return {step, A::none, std::nullopt};
}

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid.
const std::vector<OnboardingPermissionRows::Row> &OnboardingPermissionRows::rows() {
    static const std::vector<Row> table{
        {QStringLiteral("screen"), QStringLiteral("Screen recording"),
         QStringLiteral(u"never requested — the shell never reads the screen"), false},
        {QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
         QStringLiteral(u"never requested — no window tucking, no input injection"), false},
        {QStringLiteral("microphone"), QStringLiteral("Microphone"),
         QStringLiteral(u"never requested — no speech features exist"), false},
        {QStringLiteral("files"), QStringLiteral("Files"),
         QStringLiteral("only the ones you drop on the shelf (metadata) + its own Application "
                        "Support files"),
         true},
        {QStringLiteral("network"), QStringLiteral("Network"),
         QStringLiteral("hook socket is local-only; loopback services you run; a model provider "
                        "only when you press Test connection or send a message with a key you "
                        "saved"),
         true},
    };
    return table;
}

// Finds the row by position, not by its id: the network row must stay last in the table, or this
// returns another row's text.
const QString &OnboardingPermissionRows::networkValue() {
    return rows().back().value;
}

} // namespace overbrow
