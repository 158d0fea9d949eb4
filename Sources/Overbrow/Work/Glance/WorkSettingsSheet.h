#pragma once

#include "Overbrow/Platform/DesktopNotifications.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Glance/WorkUpdateCheck.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace overbrow {

class TarnwickAgentService;
class UserDefaults;
class WorkNotifier;
class WorkSettingsFrame;
class WorkUI;

// What the settings reach outside themselves; tests replace the parts that run programs or
// open pages.
struct WorkSettingsServices {
    // The installed tool's version, and one run of the tool.
    std::function<QCoro::Task<std::optional<QString>>()> reportedVersion;
    std::function<QCoro::Task<std::expected<TarnwickActions::Result, TarnwickActions::RunError>>(
        QStringList)>
        run;
    // Opens a web page in the browser; false when it did not open.
    std::function<bool(const QUrl &)> openPage;
    // The permissions read without asking; none where the desktop has no such permission.
    std::function<std::optional<bool>()> screenCaptureAllowed;
    std::function<std::optional<bool>()> accessibilityTrusted;
    // The dictation app's sections, when they exist: its voice and meetings section for the
    // Agents page, and its microphone row for the Permissions page (given the re-read counter
    // and the action that opens the microphone pane).
    std::function<QWidget *()> hexSettings;
    std::function<QWidget *(int reread, std::function<void()> manage)> hexPermissions;
    // Whether this program runs as an installed application; only then does sample mode,
    // whose start-up prepares no agents, look for them when the Agents page shows.
    std::function<bool()> runsInstalled;

    static WorkSettingsServices standard();
};

// The Work settings dialog: the frame with its five sections, bound to the shared settings
// route, each setting bound to its key in the user defaults. Its view state (editors found,
// notification status, tool version, update answer, a page's failure) starts afresh each time
// the dialog is made. Lives on the GUI thread.
class WorkSettingsSheet : public QWidget {
    Q_OBJECT
public:
    WorkSettingsSheet(WorkUI &ui, TarnwickAgentService &agents, UserDefaults &defaults,
                      WorkNotifier &notifier, WorkSettingsServices services,
                      QWidget *parent = nullptr);
    // Over the standard user defaults, the shared notifier and the standard services.
    WorkSettingsSheet(WorkUI &ui, TarnwickAgentService &agents, QWidget *parent = nullptr);

    // The dialog router's factory for the settings dialog.
    static QWidget *make(WorkUI &ui, TarnwickAgentService &agents);

    // The page of the project's issue tracker.
    static inline const QString feedbackAddress =
        QStringLiteral("https://github.com/tarnwick/tarnwick-desktop/issues");

    WorkSettingsFrame &frame() const { return *frame_; }
    // The page shown now (rebuilt whenever what it shows changes).
    QWidget *page() const;
    // Rebuilds the page now rather than on the next turn of the loop.
    void rebuildNow();

    const std::optional<QString> &problem() const { return problem_; }
    const std::optional<NotificationAuthorization> &notificationStatus() const {
        return notificationStatus_;
    }
    int permissionRead() const { return permissionRead_; }
    const QString &cliVersion() const { return cliVersion_; }
    const std::optional<WorkUpdateSummary> &update() const { return update_; }
    bool checkingUpdate() const { return checkingUpdate_; }

    // The About page's check: runs the tool's update check; its summary shows when it ends.
    void checkForUpdate();

signals:
    // After each rebuild of the page.
    void pageRebuilt();

protected:
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild(bool newSection);
    void selectTab(WorkSettingsTab tab);
    void sectionShown();
    void setProblem(std::optional<QString> problem);
    void bumpPermissionRead();
    void readStatus();
    void readVersion();

    QWidget *general();
    QWidget *agentRows();
    QWidget *notifications();
    QWidget *permissions();
    QWidget *about();

    QString detail(TarnwickHarnessID harness) const;
    QWidget *agentControl(TarnwickHarnessID harness);
    QWidget *toggle(const QString &title, const QString &text, bool on,
                    std::function<void(bool)> changed, bool enabled = true);
    QWidget *permission(const QString &title, const std::optional<QString> &status,
                        const QString &pane);
    QWidget *notificationControl(QString &explanation);
    void openNotificationSettings();

    WorkUI &ui_;
    TarnwickAgentService &agents_;
    UserDefaults &defaults_;
    WorkNotifier &notifier_;
    WorkSettingsServices services_;
    WorkSettingsFrame *frame_;

    // View state.
    std::vector<WorkEditor> editors_;
    std::optional<NotificationAuthorization> notificationStatus_;
    int permissionRead_ = 0;
    int statusRead_ = 0;
    QString cliVersion_ = QStringLiteral("Checking the installed Tarnwick…");
    std::optional<WorkUpdateSummary> update_;
    bool checkingUpdate_ = false;
    bool privacyShown_ = false;
    std::optional<QString> problem_;

    // The dictation app's sections, kept across redraws of their page.
    QPointer<QWidget> hexSettings_;
    QPointer<QWidget> hexPermissions_;
    int hexPermissionsRead_ = -1;

    bool rebuildPending_ = false;
    WorkSettingsTab shownTab_;
};

} // namespace overbrow
