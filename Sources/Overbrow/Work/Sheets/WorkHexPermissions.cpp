/*
 * Shows one settings row whose text and controls are rebuilt from two things: whether the Hex tool
 * is found, and the last status it reported. A read marks the row as checking, runs the status
 * command in a coroutine, stores the parsed state and rebuilds. Reads start on the first show,
 * when the reread number changes, or from the Check button, and only the button may launch Hex.
 * The coroutine touches the widget again only at its end, through a QPointer, so closing the
 * settings during a read is harmless to it.
 */
#include "Overbrow/Work/Sheets/WorkHexPermissions.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Work/Sheets/WorkHexRow.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

WorkHexPermissions::WorkHexPermissions(int reread, std::function<void()> manage,
                                       std::function<bool()> installed, QWidget *parent)
    : QWidget(parent), reread_(reread), manage_(std::move(manage)),
      installed_(installed ? std::move(installed) : &ApplicationPackage::runsInstalled) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// The first obstacle found decides the text, so with neither microphone nor model ready only the
// microphone is mentioned. The version appears only when both are ready.
QString WorkHexPermissions::text(const std::optional<Hex::State> &state) {
    const QString base = DesktopWords::reword(
        u"\u201CSpeak\u201D records with Hex, so macOS lists Hex here, not Tarnwick.");
    if (!state)
        return base + QStringLiteral(" Hex isn\u2019t running; Check opens it in the background.");
    if (!state->microphoneReady)
        return base + QStringLiteral(" Hex doesn\u2019t have microphone access.");
    if (!state->modelReady)
        return base + QStringLiteral(" Hex is still getting its speech model.");
    return base + QStringLiteral(" Hex ") + state->version + QStringLiteral(" is ready.");
}

// Acts on the first show only. The row is rebuilt because the tool may have been installed or
// removed since construction.
void WorkHexPermissions::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    rebuild();
    readAgain();
}

// The number is only compared, never interpreted: going from 3 to 3 does nothing, from 3 to 4
// starts a read.
void WorkHexPermissions::setReread(int reread) {
    if (reread == reread_)
        return;
    reread_ = reread;
    readAgain();
}

void WorkHexPermissions::readAgain() {
    // The row reads on its own only in an installed application, and never launches Hex.
    if (!installed_())
        return;
    if (const auto hex = Hex::toolPath())
        detach(check(*hex, false));
}

// The checking mark is set here, before the coroutine starts, so the button already reads as
// checking when the command is launched. The poll interval is handed over by value because the
// coroutine must not depend on the widget between its suspensions.
QCoro::Task<> WorkHexPermissions::check(QString hex, bool opening) {
    checking_ = true;
    rebuild();
    return runCheck(QPointer<WorkHexPermissions>(this), std::move(hex), opening, pollInterval_);
}

QCoro::Task<> WorkHexPermissions::runCheck(QPointer<WorkHexPermissions> self, QString hex,
                                           bool opening, std::chrono::milliseconds poll) {
    // Named values only across the suspensions: g++ 12 mishandles temporaries there.
    const QStringList status = Hex::statusArguments();
    Hex::Runner run = Hex::run;
    Hex::Result report = co_await run(hex, status);
    std::optional<Hex::State> state = Hex::State::fromJSON(report.output);
    // Output that does not parse as a state counts as no answer. A quiet read stops there, while
    // one with `opening` launches Hex and asks up to 24 more times. At the default 500 ms that is
    // 24 × 0.5 = 12 seconds of waiting, plus the time the commands take.
    if (!state && opening) {
        Hex::Launcher open = Hex::openInBackground;
        co_await open();
        for (int i = 0; i < 24 && !state; ++i) {
            co_await QCoro::sleepFor(poll);
            report = co_await run(hex, status);
            state = Hex::State::fromJSON(report.output);
        }
    }
    if (!self)
        co_return;
    // An empty result is stored as well, so a row that said Allowed returns to Check once Hex
    // stops answering.
    self->state_ = state;
    self->checking_ = false;
    self->rebuild();
}

void WorkHexPermissions::rebuild() {
    if (content_) {
        // Deletion is deferred because the rebuild can be running inside a click on the Check
        // button, which belongs to the content being replaced. Hiding it keeps the old row from
        // showing until the event loop deletes it.
        column_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    const std::optional<QString> hex = Hex::toolPath();
    QWidget *control = new QWidget;
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QString text;
    if (!hex) {
        text = QStringLiteral("\u201CSpeak\u201D needs the free Hex app.");
        row->addWidget(new WorkSheetButton(QStringLiteral("Get Hex \u2197"), false, false, [] {
            WorkOpener::launcher().openURL(Hex::websiteURL());
        }));
    } else {
        // The class name is needed here, as the local `text` hides the static function.
        text = WorkHexPermissions::text(state_);
        if (state_) {
            const bool allowed = state_->microphoneReady && state_->modelReady;
            row->addWidget(
                new WorkLabel(allowed ? QStringLiteral("Allowed") : QStringLiteral("Not ready"), 11,
                              QFont::Normal, allowed ? WorkColor::green : WorkColor::amber));
        } else {
            QPointer<WorkHexPermissions> self(this);
            // The click handler outlives this call, so it captures its own copy of the path.
            const QString tool = *hex;
            auto *check = new WorkSheetButton(checking_ ? QStringLiteral("Checking\u2026")
                                                        : QStringLiteral("Check"),
                                              false, checking_, [self, tool] {
                                                  if (self)
                                                      detach(self->check(tool, true));
                                              });
            check->setAccessibleName(QStringLiteral("Check Hex microphone access"));
            row->addWidget(check);
        }
        auto *manage = new WorkSheetButton(QStringLiteral("Manage \u2197"), false, false, [this] {
            if (manage_)
                manage_();
        });
        manage->setAccessibleName(QStringLiteral("Manage microphone access"));
        row->addWidget(manage);
    }
    content_ = new WorkHexRow(QStringLiteral("Microphone for voice input"), text, control);
    column_->addWidget(content_);
}

} // namespace overbrow
