#pragma once

// The notch shell as the launch starts it when it is switched on (the command line, the
// content mode's environment variable or the Work setting): the notch store with its approval
// centre and follow-up queue, the hook socket unless the user keeps it off at launch, the
// history recorder, the shutdown sequence on quitting and on the termination signals, the
// global hot keys, the tabbed notch content, the awareness coordinator with its tray item, and
// the onboarding window on the first launch in this mode. Without the switch none of it is
// made. Lives on the GUI thread for the rest of the run.

#include "Overbrow/Awareness/AwarenessPresentationCoordinator.h"
#include "Overbrow/Awareness/AwarenessTray.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/HistoryStore.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace overbrow {

class AppStore;
class AwarenessHost;
class StatusItemController;
class UserDefaults;

class NotchShell : public QObject {
    Q_OBJECT
public:
    // The command line's option that turns the shell on for one launch.
    static inline const QString commandLineOption = QStringLiteral("--notch-shell");

    // On when the command line asks for it, when the content mode's environment variable
    // means on, or when the Work setting is on.
    static bool isOn(bool commandLine, const QMap<QString, QString> &environment,
                     const UserDefaults &defaults);
    // The same for this process: its arguments, its environment and the standard defaults.
    static bool processIsOn();

    // Nothing starts until `startIntake()`.
    explicit NotchShell(UserDefaults &defaults, QObject *parent = nullptr);
    ~NotchShell() override;

    // Before the panel is made: the notch store and everything that takes the agents' frames.
    void startIntake();
    // The tabbed content the panel hosts: the closed strip, the peek strip and the open panel.
    static LegacyNotchContent content();
    // Once the panel is shown: the store's requests open it, the awareness coordinator places
    // the tray item and the notch, and a first launch in this mode presents the onboarding.
    void attach(PanelController &panel);

    // What the start of the socket could not do because another listener holds it; none
    // otherwise.
    const std::optional<QString> &socketHeldElsewhere() const { return heldElsewhere_; }
    AwarenessPresentationCoordinator *coordinator() const { return coordinator_; }

private:
    void tellSocketHeldElsewhere();
    void traceSink();

    UserDefaults &defaults_;
    AppStore *store_ = nullptr;
    HistorySubscription recording_;
    std::optional<QString> heldElsewhere_;
    SystemAwarenessTray tray_;
    std::shared_ptr<AwarenessHost> host_;
    QPointer<AwarenessPresentationCoordinator> coordinator_;
    QPointer<PanelController> panel_;
    // The held requests the approval peek has been asked for.
    QSet<QUuid> peeked_;
};

} // namespace overbrow
