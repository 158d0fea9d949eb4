/*
 * Builds one settings page from the values stored at that moment. Each control starts with what
 * was read, and its callback writes the new choice back through the same key, or to the agent
 * service for session listing. The callbacks don't touch text already built, such as the
 * repository path, so a new value shows there once general() runs again. Empty text stands for
 * "none chosen" in both the repository and the opener setting.
 */
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// A stored path as the user reads it: the home folder as a tilde.
QString abbreviated(const QString &path) {
    // With a home of /home/u, /home/u/src becomes ~/src, while /home/u2/src stays whole because
    // the prefix must end at a slash.
    const QString home = QDir::homePath();
    // The home folder itself has no slash after it, so the prefix test below would miss it.
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

} // namespace

// The page is returned without a parent, so the receiver has to place it in a layout or delete it.
QWidget *WorkSettingsSheet::general() {
    using namespace WorkSettingsKeys;
    auto *pageWidget = new QWidget;
    auto *column = WorkLayout::column(pageWidget, 0);

    column->addWidget(new WorkSettingsSection(QStringLiteral("Appearance")));
    // Read once for both the menu's label and the ticks. A stored text that matches no choice
    // leaves all the choices unticked.
    const QString appearanceText = WorkSettingsKeys::appearance.get(defaults_);
    auto *appearanceMenu = new WorkSettingsMenu(QStringLiteral("Appearance"), appearanceText);
    // An action group is exclusive by default, so ticking one choice unticks the last. The menu
    // owns the group and takes it along when it goes.
    auto *choices = new QActionGroup(appearanceMenu->menu());
    for (const WorkAppearance choice : WorkAppearance::allCases()) {
        QAction *action = appearanceMenu->menu()->addAction(choice.rawValue());
        action->setCheckable(true);
        action->setChecked(choice.rawValue() == appearanceText);
        choices->addAction(action);
        const QString raw = choice.rawValue();
        // triggered fires when the user picks an action and not on setChecked, so ticking the
        // current choice above writes nothing.
        connect(action, &QAction::triggered, this, [this, raw] {
            // apply is given the store and not the choice, so the new value has to be written
            // first.
            WorkSettingsKeys::appearance.set(defaults_, raw);
            WorkAppearance::apply(defaults_);
        });
    }
    column->addWidget(new WorkSettingsRow(QStringLiteral("Appearance"),
                                          QStringLiteral("Choose how Tarnwick looks. The notch "
                                                         "stays dark."),
                                          appearanceMenu));
    column->addWidget(toggle(DesktopWords::reword(u"Show Tarnwick in the menu bar"),
                             QStringLiteral("Keep your work close at hand."),
                             showInMenuBar.get(defaults_),
                             [this](bool on) { showInMenuBar.set(defaults_, on); }));

    column->addWidget(new WorkSettingsSection(QStringLiteral("Workspace")));
    // The stored text only feeds the row's description; whether Open and Clear appear depends on
    // the folder WorkOpener answers below.
    const QString stored = repository.get(defaults_);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (const auto folder = WorkOpener::repository(defaults_)) {
        // Copied for the callback, so Open goes to the folder found when the page was built.
        const QUrl url = *folder;
        row->addWidget(new WorkSheetButton(QStringLiteral("Open"), false, false, [this, url] {
            setProblem(WorkOpener::open(url, defaults_));
        }));
        // Clear stores an empty text instead of removing the key. That equals the setting's
        // default, so both read as no folder.
        row->addWidget(new WorkSheetButton(QStringLiteral("Clear"), false, false,
                                           [this] { repository.set(defaults_, QString()); }));
    }
    auto *choose = new WorkSheetButton(QStringLiteral("Choose…"), false, false, [this] {
        // Without an answer from the chooser the stored folder stays as it is.
        if (const auto chosen = WorkOpener::chooseFolder())
            repository.set(defaults_, chosen->toLocalFile());
    });
    choose->setAccessibleName(QStringLiteral("Choose default repository"));
    row->addWidget(choose);
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Default repository"),
        stored.isEmpty() ? QStringLiteral("The folder offered first when you add a file.")
                         : abbreviated(stored),
        buttons));

    // An empty path means the system default. Otherwise the label is the file name up to its last
    // dot: /opt/Edit.Two.app shows as Edit.Two.
    const QString openerPath = opener.get(defaults_);
    auto *openerMenu =
        new WorkSettingsMenu(QStringLiteral("Open files with"),
                             openerPath.isEmpty() ? QStringLiteral("System default")
                                                  : QFileInfo(openerPath).completeBaseName());
    QMenu *menu = openerMenu->menu();
    connect(menu->addAction(QStringLiteral("System default")), &QAction::triggered, this,
            [this] { opener.set(defaults_, QString()); });
    for (const WorkEditor &editor : editors_) {
        // The local path is stored, not the name, because the label above is worked out from a
        // path.
        const QString path = editor.url.toLocalFile();
        connect(menu->addAction(editor.name), &QAction::triggered, this,
                [this, path] { opener.set(defaults_, path); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Choose an app…")), &QAction::triggered, this, [this] {
        if (const auto app = WorkOpener::chooseApplication())
            opener.set(defaults_, app->toLocalFile());
    });
    column->addWidget(new WorkSettingsRow(
        QStringLiteral("Open files with"),
        QStringLiteral("Where Tarnwick opens your repository and local sources."), openerMenu));
    column->addWidget(toggle(QStringLiteral("Refresh the workspace automatically"),
                             QStringLiteral("Checks for changes every 30 seconds."),
                             autoRefresh.get(defaults_),
                             [this](bool on) { autoRefresh.set(defaults_, on); }));

    column->addWidget(new WorkSettingsSection(DesktopWords::reword(u"This Mac")));
    // This switch reads and sets the agent service, not a key in WorkSettingsKeys. The last
    // argument is true once the service needs no consent.
    column->addWidget(toggle(
        DesktopWords::reword(u"List this Mac’s agent sessions"),
        QStringLiteral("Reads your coding agents’ session records and, with a local profile, "
                       "files open sessions into “This Mac”. Turning this off leaves what was "
                       "already filed."),
        agents_.listsSessions(), [this](bool on) { agents_.setListsSessions(on); },
        !agents_.needsConsent()));
    return pageWidget;
}

} // namespace overbrow
