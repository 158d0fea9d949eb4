/*
 * Renders the meetings model as a column of rows and turns button clicks into calls on that model.
 * The view keeps no copy of the registration state: the model's change signal leads to a full
 * rebuild, which reads the tool path, the registrations, the busy set and the last problem afresh.
 * A click therefore travels to the model, through the agent's command, and back as one or more
 * rebuilds. The agents are first queried when the widget is first shown.
 */
#include "Overbrow/Work/Sheets/WorkHexSettings.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Work/Sheets/Hex.h"
#include "Overbrow/Work/Sheets/WorkHexMeetings.h"
#include "Overbrow/Work/Sheets/WorkHexRow.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkPieces.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QVBoxLayout>

namespace overbrow {

using tarnwick::JSONValue;

// An empty `installed` falls back to the application's own test. The signal is connected before
// anything can start a query, so no change of the model is missed.
WorkHexSettings::WorkHexSettings(std::unique_ptr<WorkHexMeetings> meetings,
                                 std::function<bool()> installed, QWidget *parent)
    : QWidget(parent),
      meetings_(meetings ? std::move(meetings) : std::make_unique<WorkHexMeetings>()),
      installed_(installed ? std::move(installed) : &ApplicationPackage::runsInstalled) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(meetings_.get(), &WorkHexMeetings::changed, this, &WorkHexSettings::rebuild);
    rebuild();
}

// Defined here because WorkHexMeetings is only forward-declared in the header, and the unique_ptr
// needs the complete type to delete it.
WorkHexSettings::~WorkHexSettings() = default;

QString WorkHexSettings::openCodeEntry(const QString &hex) {
    // The entry in its fixed wording, the path written as a JSON string: an ordinary path
    // stands there unchanged, and one holding quotes or backslashes stays one string instead
    // of breaking the entry.
    const QString path = QString::fromStdString(JSONValue::escapedString(hex.toStdString()));
    // The literals around the path hold no quotes of their own, since the escaped string brings
    // them. For /usr/local/bin/hex the command part becomes ["/usr/local/bin/hex", "mcp"].
    return QStringLiteral("{ \"mcp\": { \"servers\": { \"hex\": { \"type\": \"local\", "
                          "\"command\": [") +
           path + QStringLiteral(", \"mcp\"] } } } }");
}

// Later shows neither rebuild nor query; after the first one, updates come from the model's
// signal. The rebuild comes first so that the Hex row is up to date while the agents are still
// being asked.
void WorkHexSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    rebuild();
    if (installed_())
        detach(meetings_->refresh());
}

void WorkHexSettings::rebuild() {
    if (content_) {
        // A click on Add or Remove makes the model signal a change before the click handler has
        // returned, so the button's own row is replaced here while it is still in use. Deferred
        // deletion keeps it alive until control is back in the event loop.
        column_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    auto *rows = new QVBoxLayout(content_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new WorkHexSection(QStringLiteral("Voice and meetings")));

    const std::optional<QString> hex = Hex::toolPath();
    // Without the tool there is no path to register, so the agent rows, the OpenCode row and the
    // problem banner are left out altogether.
    if (!hex) {
        rows->addWidget(new WorkHexRow(
            QStringLiteral("Hex"),
            QStringLiteral("A free dictation app. Install it to speak instead of type."),
            new WorkSheetButton(QStringLiteral("Get Hex \u2197"), false, false,
                                [] { WorkOpener::launcher().openURL(Hex::websiteURL()); })));
        rows->addStretch(1);
        column_->addWidget(content_);
        return;
    }
    const QString tool = *hex;
    rows->addWidget(new WorkHexRow(
        QStringLiteral("Hex"),
        DesktopWords::reword(
            u"Installed. \u201CSpeak\u201D records with Hex and puts the words in the "
            "field. Audio stays on this Mac."),
        new WorkSheetButton(QStringLiteral("Open Hex"), false, false,
                            [tool] { detach(Hex::run(tool, Hex::windowShowArguments())); })));
    // The handlers below hold the model through a QPointer, because a button waiting for its
    // deferred deletion can outlive it.
    QPointer<WorkHexMeetings> meetings(meetings_.get());
    for (WorkHexMeetings::Client client : WorkHexMeetings::allClients()) {
        const auto it = meetings_->added().find(client);
        // No entry means that the agent has not answered yet or that its tool was not found;
        // either way it gets no row.
        if (it == meetings_->added().end())
            continue;
        // The value is captured along with the label, so a click does what the button said when it
        // was built: with `registered` false it reads Add and calls set with true.
        const bool registered = it->second;
        const bool busy = meetings_->busy().contains(client);
        const QString name = WorkHexMeetings::displayName(client);
        auto *button = new WorkSheetButton(
            busy ? QStringLiteral("Working\u2026")
                 : (registered ? QStringLiteral("Remove") : QStringLiteral("Add")),
            false, busy, [meetings, client, registered, tool] {
                if (meetings)
                    detach(meetings->set(client, !registered, tool));
            });
        // The accessible name keeps the action and the agent even while the visible title reads as
        // working, which also tells the otherwise identical buttons apart.
        button->setAccessibleName((registered ? QStringLiteral("Remove") : QStringLiteral("Add")) +
                                  QStringLiteral(" Hex meetings in ") + name);
        rows->addWidget(new WorkHexRow(
            QStringLiteral("Meeting transcripts in ") + name,
            registered ? name + QStringLiteral(" can read your recorded Hex meetings.")
                       : QStringLiteral("Lets ") + name +
                             QStringLiteral(" read all your recorded Hex meetings. It can\u2019t "
                                            "record."),
            button));
    }
    // This row depends on no query: it only copies text, so it is shown whenever the Hex tool is
    // found.
    rows->addWidget(
        new WorkHexRow(QStringLiteral("Meeting transcripts in OpenCode"),
                       QStringLiteral("Copy the entry, then paste it into opencode.json."),
                       new WorkSheetButton(QStringLiteral("Copy"), false, false, [tool] {
                           QClipboard *clipboard = QApplication::clipboard();
                           clipboard->clear();
                           clipboard->setText(openCodeEntry(tool));
                       })));
    if (const auto &problem = meetings_->problem()) {
        rows->addSpacing(8);
        rows->addWidget(new WorkBanner(*problem));
    }
    rows->addStretch(1);
    column_->addWidget(content_);
}

} // namespace overbrow
