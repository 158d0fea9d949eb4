/*
 * Builds the agents page of the settings sheet from the agent service's present state and the
 * stored defaults. agentRows() lays the page out from top to bottom and asks detail() for each
 * harness's words and agentControl() for its button. The labels and buttons are a snapshot: a
 * change in the service, such as a connection that finishes, shows once the page is built again.
 * The buttons act on the service through a guarded pointer, while the menu and the switch write to
 * the defaults.
 */
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Agents/TarnwickAgentSettings.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include "Overbrow/Foundation/DetachedTask.h"

#include <QActionGroup>
#include <QMenu>
#include <QVBoxLayout>

namespace overbrow {

QString WorkSettingsSheet::detail(TarnwickHarnessID harness) const {
    // Any one of the three is enough for real words: preparation is over, or the service already
    // has a state or an installation for this harness. "Checking…" is for the time before that.
    if (agents_.prepareFinished() || agents_.states().contains(harness) ||
        agents_.installed().contains(harness))
        return TarnwickAgentSettings::detail(harness, agents_);
    return QStringLiteral("Checking…");
}

QWidget *WorkSettingsSheet::agentControl(TarnwickHarnessID harness) {
    // No button before consent; the note in agentRows() tells the user why.
    if (agents_.needsConsent())
        return nullptr;
    // Work in either direction counts, so a harness that is being connected cannot be disconnected
    // meanwhile, nor the other way round.
    const bool busy =
        agents_.connecting().contains(harness) || agents_.disconnecting().contains(harness);
    // Becomes null if the service is destroyed before the button, which is why the handlers test
    // it on each click.
    QPointer<TarnwickAgentService> agents(&agents_);
    // Asked first, so a harness that offers both gets only Disconnect.
    if (TarnwickAgentSettings::offersDisconnect(harness, agents_)) {
        // The busy button is what keeps a second disconnect from starting.
        auto *button = new WorkSheetButton(busy ? QStringLiteral("Disconnecting…")
                                                : QStringLiteral("Disconnect"),
                                           false, busy, [agents, harness] {
                                               if (agents)
                                                   detach(agents->disconnect(harness));
                                           });
        button->setAccessibleName(QStringLiteral("Disconnect ") + harness.label());
        return button;
    }
    if (TarnwickAgentSettings::offersConnect(harness, agents_)) {
        // Connecting also waits while upInProgress() holds. The button is then disabled but still
        // reads "Connect", since only busy changes its words.
        auto *button =
            new WorkSheetButton(busy ? QStringLiteral("Connecting…") : QStringLiteral("Connect"),
                                false, busy || agents_.upInProgress(), [agents, harness] {
                                    if (agents)
                                        detach(agents->connect(harness));
                                });
        button->setAccessibleName(QStringLiteral("Connect ") + harness.label());
        return button;
    }
    // Neither is on offer, so the row shows its text without a button.
    return nullptr;
}

QWidget *WorkSettingsSheet::agentRows() {
    auto *pageWidget = new QWidget;
    auto *column = WorkLayout::column(pageWidget, 0);
    column->addWidget(new WorkSettingsSection(DesktopWords::reword(u"Available on this Mac")));
    if (agents_.needsConsent())
        column->addWidget(new WorkSettingsNote(
            std::nullopt, QStringLiteral("Nothing can be connected until you’ve answered "
                                         "Tarnwick’s first-launch question. Sample mode "
                                         "doesn’t ask it.")));
    if (const auto failure = agents_.startupFailure())
        column->addWidget(new WorkSettingsRow(QStringLiteral("Tarnwick"),
                                              TarnwickFailureCopy::withoutCommandLine(*failure),
                                              nullptr));
    // Every known harness gets a row, installed or not, unlike the menu of defaults below.
    for (const TarnwickHarnessID harness : TarnwickHarnessID::allCases())
        column->addWidget(new WorkSettingsRow(QStringLiteral("✦   ") + harness.label(),
                                              detail(harness), agentControl(harness)));

    column->addWidget(new WorkSettingsSection(QStringLiteral("Defaults")));
    const QString stored = WorkSettingsKeys::defaultAgent.get(defaults_);
    // A stored value that names no harness gives nothing here, and the menu is then titled "None".
    const auto chosen = TarnwickHarnessID::fromRawValue(stored);
    auto *menu = new WorkSettingsMenu(QStringLiteral("Default agent"),
                                      chosen ? chosen->label() : QStringLiteral("None"));
    // The group is exclusive by default, so checking one choice clears the others. It belongs to
    // the menu and goes with it.
    auto *choices = new QActionGroup(menu->menu());
    // The lambda borrows the locals by reference and is used only within this method; the handler
    // it connects outlives the method and so copies the tag.
    auto addChoice = [&](const QString &title, const QString &tag) {
        QAction *action = menu->menu()->addAction(title);
        action->setCheckable(true);
        action->setChecked(tag == stored);
        choices->addAction(action);
        // triggered comes from the user's choice and not from setChecked(), so building the menu
        // never writes the setting.
        connect(action, &QAction::triggered, this,
                [this, tag] { WorkSettingsKeys::defaultAgent.set(defaults_, tag); });
    };
    addChoice(QStringLiteral("None"), QString());
    for (const TarnwickHarnessID harness : TarnwickHarnessID::allCases()) {
        // Only installed harnesses can be chosen. A stored one that is not installed still gives
        // the menu its title but has no entry.
        if (agents_.installed().contains(harness))
            addChoice(harness.label(), harness.rawValue());
    }
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Default agent"),
        QStringLiteral("Preselected as the assignee for new tasks, when that agent is in the "
                       "workspace. Nothing is started."),
        menu));

    column->addWidget(new WorkSettingsSection(QStringLiteral("Notch shell")));
    // The switch only stores the setting; nothing is started or stopped from here.
    column->addWidget(toggle(
        QStringLiteral("Start the notch shell"),
        QStringLiteral("Listens on the hook socket for your agents’ hooks, holds their permission "
                       "requests in the notch until you decide and keeps their sessions’ "
                       "history. Takes effect the next time Tarnwick starts."),
        WorkSettingsKeys::notchShell.get(defaults_),
        [this](bool on) { WorkSettingsKeys::notchShell.set(defaults_, on); }));

    // Left out before consent, and where no maker for the section was supplied.
    if (!agents_.needsConsent() && services_.hexSettings) {
        // The section keeps its own state for as long as it is shown, across redraws.
        if (!hexSettings_)
            hexSettings_ = services_.hexSettings();
        // The maker may return nothing; the page then goes without the section and asks again the
        // next time it is built.
        if (hexSettings_)
            column->addWidget(hexSettings_);
    }
    column->addWidget(new WorkSettingsNote(
        QStringLiteral("Connected"),
        QStringLiteral("means Tarnwick is installed in that agent, not that it is working. Only "
                       "agents you chose are connected automatically; one you disconnect, or "
                       "install later, waits for you. A session shows up in the sidebar after "
                       "you reload the agent or start a new one.")));
    return pageWidget;
}

} // namespace overbrow
