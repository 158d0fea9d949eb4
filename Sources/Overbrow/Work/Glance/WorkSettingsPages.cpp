/*
 * Builds the notification, permission and about pages, each as a new column of rows drawn from the
 * sheet's current state. That state includes the notification status, the permission read count,
 * the update result and whether the privacy notes are open. Buttons that open a settings pane or
 * the feedback page hand the outcome to setProblem, with no value for success. A callback that
 * changes what a page shows alters the state and asks for a new read or rebuild, and leaves the
 * widgets already built alone.
 */
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkPermissions.h"
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

const QString kPageFailure = QStringLiteral("The page could not be opened.");

// Lays the widgets out in one line and skips null entries, so a caller can pass an optional button
// or label without a test of its own. The layout gives the widgets to the box, which then owns
// them.
QWidget *buttonRow(std::initializer_list<QWidget *> widgets, int spacing) {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget *w : widgets) {
        if (w != nullptr)
            row->addWidget(w, 0, Qt::AlignVCenter);
    }
    return box;
}

} // namespace

// ---- Notifications

QWidget *WorkSettingsSheet::notificationControl(QString &explanation) {
    using Auth = NotificationAuthorization;
    // The test takes the same delivery call as an alert of the needsYou kind, with the stored
    // settings passed along. It is shared by the cases below that offer a working test button.
    auto test = [this] {
        notifier_.deliver(WorkAlertKind::needsYou,
                          {QStringLiteral("This is a test from Tarnwick.")}, defaults_);
    };
    // No status has been read. This has to come before the switch, which dereferences the
    // optional. The button is shown disabled and therefore needs no callback.
    if (!notificationStatus_) {
        explanation = QStringLiteral("Status unavailable.");
        return new WorkSheetButton(QStringLiteral("Send a test"), false, true, {});
    }
    switch (*notificationStatus_) {
    case Auth::notDetermined: {
        explanation = QStringLiteral("Not requested yet.");
        // The request finishes later. With the sheet as context, the continuation is dropped if
        // the sheet is gone by then.
        return new WorkSheetButton(QStringLiteral("Allow…"), false, false, [this] {
            // The answer is read again whatever the service said.
            QCoro::connect(notifier_.requestAuthorization(), this,
                           [this] { bumpPermissionRead(); });
        });
    }
    case Auth::denied:
        explanation = DesktopWords::reword(
            u"Turned off for Tarnwick in System Settings. Only the sound can play.");
        // Without a settings app to open there is no button to press.
        return new WorkSheetButton(DesktopWords::reword(u"Open System Settings ↗"), false,
                                   !WorkPermissions::canOpenSystemSettings(),
                                   [this] { openNotificationSettings(); });
    // Provisional and ephemeral permission count as allowed here, with the same words and the same
    // test button as full permission.
    case Auth::authorized:
    case Auth::provisional:
    case Auth::ephemeral:
        explanation = QStringLiteral("Allowed.");
        return new WorkSheetButton(QStringLiteral("Send a test"), false, false, test);
    }
    // Reached only by a status that no case above names. Unlike a missing status, it leaves the
    // test button enabled.
    explanation = QStringLiteral("Status unavailable.");
    return new WorkSheetButton(QStringLiteral("Send a test"), false, false, test);
}

// Reports either way: no problem when the settings opened, the shared failure text when they did
// not.
void WorkSettingsSheet::openNotificationSettings() {
    setProblem(WorkPermissions::openNotificationSettings()
                   ? std::nullopt
                   : std::optional<QString>(WorkPermissions::openFailure));
}

QWidget *WorkSettingsSheet::notifications() {
    using namespace WorkSettingsKeys;
    auto *pageWidget = new QWidget;
    auto *column = WorkLayout::column(pageWidget, 0);
    column->addWidget(new WorkSettingsSection(QStringLiteral("Notify me when")));
    // Each switch has a key of its own and stores its value as soon as it is changed; none of them
    // depends on another.
    column->addWidget(toggle(QStringLiteral("Work needs my input"),
                             QStringLiteral("Needs You gains an item in the workspace you have "
                                            "open."),
                             alertNeedsYou.get(defaults_),
                             [this](bool on) { alertNeedsYou.set(defaults_, on); }));
    column->addWidget(toggle(QStringLiteral("An agent session finishes"),
                             QStringLiteral("A session in that workspace ends, so there may be a "
                                            "result to review."),
                             alertFinished.get(defaults_),
                             [this](bool on) { alertFinished.set(defaults_, on); }));
    column->addWidget(toggle(QStringLiteral("A session is interrupted"),
                             QStringLiteral("A session fails, or Tarnwick stops hearing from it."),
                             alertInterrupted.get(defaults_),
                             [this](bool on) { alertInterrupted.set(defaults_, on); }));
    column->addWidget(new WorkSettingsSection(QStringLiteral("Delivery")));
    column->addWidget(
        toggle(QStringLiteral("Sound"), QStringLiteral("Play a sound with Tarnwick notifications."),
               alertSound.get(defaults_), [this](bool on) { alertSound.set(defaults_, on); }));
    // notificationControl fills this in while it makes the button, so it has to run in a statement
    // of its own. Inside the row's argument list the text could be read before it was set, as the
    // order of evaluation there is not fixed.
    QString explanation;
    QWidget *control = notificationControl(explanation);
    column->addWidget(
        new WorkSettingsRow(DesktopWords::reword(u"macOS notifications"), explanation, control));
    column->addWidget(new WorkSettingsNote(
        std::nullopt, QStringLiteral("Notifications arrive while Tarnwick is running and not in "
                                     "front. The first look after opening the app stays quiet.")));
    return pageWidget;
}

// ---- Permissions

QWidget *WorkSettingsSheet::permission(const QString &title, const std::optional<QString> &status,
                                       const QString &pane) {
    // Stays null when there is no status to tell, and buttonRow then leaves it out.
    WorkLabel *word = nullptr;
    if (status) {
        word = new WorkLabel(*status, 11, QFont::Normal, WorkColor::muted);
        word->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Where no settings app can be opened at the pane, the button says so by being disabled.
    auto *manage = new WorkSheetButton(
        QStringLiteral("Manage ↗"), false, !WorkPermissions::canOpenSystemSettings(), [this, pane] {
            // The pane is captured by copy, because the reference passed in may not outlive this
            // call while the button does.
            setProblem(WorkPermissions::openSystemSettings(pane)
                           ? std::nullopt
                           : std::optional<QString>(WorkPermissions::openFailure));
        });
    // Several rows carry a button with the same face text, so the accessible name adds the row's
    // title, as in "Manage Screen recording".
    manage->setAccessibleName(QStringLiteral("Manage ") + title);
    return buttonRow({word, manage}, 8);
}

QWidget *WorkSettingsSheet::permissions() {
    auto *pageWidget = new QWidget;
    auto *column = WorkLayout::column(pageWidget, 0);
    column->addWidget(new WorkSettingsSection(DesktopWords::reword(u"On this Mac")));
    // This row has no status to check, so it passes none and shows only the button.
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Files and folders"),
        QStringLiteral("Reads the files you choose and, if session listing is on, your coding "
                       "agents’ session records."),
        permission(QStringLiteral("Files and folders"), std::nullopt,
                   WorkPermissions::filesAndFolders)));
    // The factory is optional; without it the page goes straight on to the screen recording row.
    if (services_.hexPermissions) {
        // Made again only when the permissions are to be read again.
        if (!hexPermissions_ || hexPermissionsRead_ != permissionRead_) {
            // Deleting null does nothing, so the first build passes through here as well.
            // Otherwise the widget of the earlier read goes before its successor is made.
            delete hexPermissions_;
            // The factory gets the current read count and a callback that opens the microphone
            // pane, with failures reported like those of the other panes.
            hexPermissions_ = services_.hexPermissions(permissionRead_, [this] {
                setProblem(WorkPermissions::openSystemSettings(WorkPermissions::microphone)
                               ? std::nullopt
                               : std::optional<QString>(WorkPermissions::openFailure));
            });
            // Remembers which read the widget belongs to. If the count goes from 2 to 3, the next
            // build makes a new widget and notes 3; builds after that reuse it until the count
            // moves again.
            hexPermissionsRead_ = permissionRead_;
        }
        // The factory may answer null. No row is added then, and the next build asks it again.
        if (hexPermissions_)
            column->addWidget(hexPermissions_);
    }
    // A missing check, a check without an answer and a plain no all read as "Not allowed". The
    // test for a missing check comes first because calling an empty std::function throws.
    auto word = [](const std::function<std::optional<bool>()> &check) {
        const bool allowed = check && check().value_or(false);
        return allowed ? QStringLiteral("Allowed") : QStringLiteral("Not allowed");
    };
    // The check runs while the page is built, so the word is the state at that moment and changes
    // only with another build.
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Screen recording"),
        QStringLiteral("Tarnwick doesn’t use it yet and won’t ask."),
        permission(QStringLiteral("Screen recording"), word(services_.screenCaptureAllowed),
                   WorkPermissions::screenCapture)));
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Accessibility"),
        QStringLiteral("Needed to control other apps. Tarnwick doesn’t do that yet."),
        permission(QStringLiteral("Accessibility"), word(services_.accessibilityTrusted),
                   WorkPermissions::accessibility)));
    return pageWidget;
}

// ---- About

QWidget *WorkSettingsSheet::about() {
    auto *pageWidget = new QWidget;
    auto *column = WorkLayout::column(pageWidget, 0);
    column->addWidget(new WorkSettingsSection(QStringLiteral("Tarnwick")));
    // An empty version is shown as "Development", so the sentence below still reads whole.
    const QString version = QCoreApplication::applicationVersion();
    auto *mark = new TarnwickMark(30);
    mark->setFixedSize(30, 30);
    WorkAccessibility::markDecorative(mark);
    column->addWidget(new WorkSettingsRow(
        DesktopWords::reword(u"Tarnwick for Mac"),
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("Development") : version) +
            QStringLiteral(". New versions of this app aren’t distributed through it yet."),
        mark));

    // Stays null unless an update result carries a link to its notes; buttonRow then shows the
    // check button alone.
    WorkSheetButton *notes = nullptr;
    if (update_ && update_->notes) {
        // The link is copied because update_ may hold another result, or none, by the time the
        // button is pressed.
        const QUrl url = *update_->notes;
        notes = new WorkSheetButton(QStringLiteral("Release notes ↗"), false, false, [this, url] {
            if (services_.openPage)
                services_.openPage(url);
        });
    }
    // While a check runs the button is disabled and says so, which keeps a second check from being
    // started here.
    auto *check = new WorkSheetButton(checkingUpdate_ ? QStringLiteral("Checking…")
                                                      : QStringLiteral("Check for updates"),
                                      false, checkingUpdate_, [this] { checkForUpdate(); });
    // The result of an update check takes the place of the installed version text once there is
    // one.
    column->addWidget(new WorkSettingsRow(QStringLiteral("Installed Tarnwick"),
                                          update_ ? update_->text : cliVersion_,
                                          buttonRow({notes, check}, 6)));

    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Help & feedback"),
        QStringLiteral("Report a problem or share an idea on the project’s GitHub."),
        new WorkSheetButton(QStringLiteral("Open ↗"), false, false, [this] {
            // Strict parsing makes a malformed address invalid instead of repairing it, so the
            // test below can catch it.
            const QUrl url(feedbackAddress, QUrl::StrictMode);
            // The order matters: the address and the presence of the function are tested before
            // the call. A failure at any of the three steps gives the same message.
            const bool opened = url.isValid() && services_.openPage && services_.openPage(url);
            setProblem(opened ? std::nullopt : std::optional<QString>(kPageFailure));
        })));
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Privacy"), QStringLiteral("How Tarnwick handles your data."),
        new WorkSheetButton(privacyShown_ ? QStringLiteral("Hide") : QStringLiteral("Learn more"),
                            false, false, [this] {
                                // Only the flag changes here. The notes and the button's new word
                                // appear when the scheduled rebuild makes the page again.
                                privacyShown_ = !privacyShown_;
                                scheduleRebuild();
                            })));
    // The notes are fixed text and not worked out from the settings. A change in what the app
    // stores, writes or does on opening has to be carried into them by hand.
    if (privacyShown_) {
        column->addWidget(new WorkSettingsNote(
            QStringLiteral("Token."),
            DesktopWords::reword(
                u"This app stores none. Workspace data is read from the Viewer on this "
                "Mac.")));
        column->addWidget(new WorkSettingsNote(
            QStringLiteral("Writes."),
            QStringLiteral("Creating a workspace, invitation or task, accepting a decision, "
                           "changing a task’s status and adding a source happen only when you "
                           "ask.")));
        column->addWidget(new WorkSettingsNote(
            QStringLiteral("On opening."),
            QStringLiteral("The app starts Tarnwick if needed and connects only the agents you "
                           "chose. If session listing is on and the profile is local, it keeps a "
                           "This Mac workspace listing open agent sessions by title and state.")));
    }
    return pageWidget;
}

} // namespace overbrow
