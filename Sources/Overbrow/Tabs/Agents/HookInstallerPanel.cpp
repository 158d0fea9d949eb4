/*
 * Shows Install and Remove buttons over a shared installer model and keeps their texts in step
 * with it. A press resolves which agent it is for, hands that and the panel itself to the model,
 * and then refreshes the rows. The model's signals lead to the same refresh, so changes made
 * elsewhere show here too. The outcome line appears only when the model names this panel as the
 * source of its last outcome.
 */
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

QString label(HookAgentKind kind) {
    return QString::fromStdString(HookAgentKinds::label(kind));
}

// The tilde stands in for the home directory, which keeps the path in the help texts short.
QString shortSettings(HookAgentKind kind) {
    return QString::fromStdString(HookAgentKinds::configPath(kind, "~"));
}

} // namespace

const QString &HookInstallerPanel::introText() {
    static const QString text = QStringLiteral(
        u"Install writes the hook script and adds our entries for every hook event to the "
        u"agent's settings file, after keeping a copy of it; Remove takes out exactly those "
        u"entries. Every other entry stays as it is, and nothing is written until you press one.");
    return text;
}

QString HookInstallerPanel::installHelp(HookAgentKind kind, const QString &settings) {
    return QStringLiteral("Writes the hook script and adds our entries to ") + settings +
           QStringLiteral(" (a copy of it is kept first), so that ") + label(kind) +
           QStringLiteral(" sends its hook events to this app");
}

QString HookInstallerPanel::removeHelp(const QString &settings) {
    return QStringLiteral("Takes our entries out of ") + settings +
           QStringLiteral(" (a copy of it is kept first); every other entry stays");
}

// The panel keeps a reference to the model, which must outlive it. The rows and the outcome line
// must exist before the closing refresh, since that walks the rows and then writes to the outcome
// line.
HookInstallerPanel::HookInstallerPanel(HookInstallerModel &model, Agents agents, QWidget *parent)
    : QWidget(parent), model_(model), agents_(agents) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *intro = new SelectableLabel(introText(), Look::sans(11), Look::textSecondary(), 0);
    column->addWidget(intro);
    if (agents_ == Agents::chosen) {
        rows_.push_back(makeRow(model_.agentKind(), column));
    } else {
        for (HookAgentKind kind : HookAgentKinds::allCases)
            rows_.push_back(makeRow(kind, column));
    }
    outcome_ = new SelectableLabel(QString(), Look::sans(11), Look::textSecondary(), 0);
    outcome_->hide();
    column->addWidget(outcome_);

    connect(&model_, &HookInstallerModel::statusChanged, this, &HookInstallerPanel::refresh);
    connect(&model_, &HookInstallerModel::agentKindChanged, this, &HookInstallerPanel::refresh);
    connect(&model_, &HookInstallerModel::outcomeChanged, this, &HookInstallerPanel::showOutcome);
    refresh();
}

// Adds one row to the column. The status label is made in the all-agents form only and stays null
// otherwise, so code that uses it must check first.
HookInstallerPanel::Row HookInstallerPanel::makeRow(HookAgentKind kind, QVBoxLayout *column) {
    Row row{kind, nullptr, nullptr, nullptr, nullptr};
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    row.label = new LookLabel(label(kind), Look::sans(13, QFont::DemiBold), Look::textPrimary());
    line->addWidget(row.label);
    line->addStretch(1);
    // The button captures the kind the row was built with, but passes it through pressedKind at
    // each press, so the agent is settled when the user clicks and not when the row is made.
    row.install = new PillButton(QStringLiteral("Install"),
                                 {Look::sans(10, QFont::DemiBold), Look::textPrimary(),
                                  Look::accent(), 8, 12, 4, std::nullopt},
                                 [this, kind] { install(pressedKind(kind)); });
    line->addWidget(row.install);
    row.remove = new PillButton(QStringLiteral("Remove"), PillButton::onWell(),
                                [this, kind] { uninstall(pressedKind(kind)); });
    line->addWidget(row.remove);
    column->addLayout(line);
    if (agents_ == Agents::all) {
        row.status = new SelectableLabel(QString(), Look::sans(9), Look::textTertiary(), 0);
        column->addWidget(row.status);
    }
    return row;
}

// In the chosen form the row's own kind is ignored in favour of the model's current agent. If the
// row was built while one agent was chosen and the model then switches to another, the same button
// acts on the second one.
HookAgentKind HookInstallerPanel::pressedKind(HookAgentKind rowKind) const {
    return agents_ == Agents::chosen ? model_.agentKind() : rowKind;
}

HookAgentKind HookInstallerPanel::rowKind(const Row &row) const {
    return pressedKind(row.kind);
}

// In the chosen form this finds the button only for the model's current agent; asking for another
// kind gives null.
QAbstractButton *HookInstallerPanel::installButton(HookAgentKind kind) const {
    for (const Row &row : rows_)
        if (rowKind(row) == kind)
            return row.install;
    return nullptr;
}

QAbstractButton *HookInstallerPanel::removeButton(HookAgentKind kind) const {
    for (const Row &row : rows_)
        if (rowKind(row) == kind)
            return row.remove;
    return nullptr;
}

// Rewrites every text that depends on the agent, because in the chosen form the row may now stand
// for a different one. Where a status line exists, the status is read from the installer again on
// each call rather than kept here.
void HookInstallerPanel::refresh() {
    for (Row &row : rows_) {
        const HookAgentKind kind = rowKind(row);
        row.label->setText(label(kind));
        const QString settings = shortSettings(kind);
        row.install->setToolTip(installHelp(kind, settings));
        row.install->setAccessibleName(QStringLiteral("Install hooks for ") + label(kind));
        row.remove->setToolTip(removeHelp(settings));
        row.remove->setAccessibleName(QStringLiteral("Remove hooks for ") + label(kind));
        if (row.status) {
            const HookInstallStatus status = model_.installer().readStatus(kind);
            row.status->setFullText(QString::fromStdString(status.summary()));
        }
    }
    showOutcome();
}

// Passing this panel lets showOutcome match the model's outcome source against it. The direct
// refresh brings the rows up to date without relying on a signal from the model.
void HookInstallerPanel::install(HookAgentKind kind) {
    model_.install(kind, this);
    refresh();
}

void HookInstallerPanel::uninstall(HookAgentKind kind) {
    model_.uninstall(kind, this);
    refresh();
}

// With two panels on one model, only the one recorded as the source shows the line; the other
// hides it. An error wins over a result when both are set, in the text as well as in the colour.
void HookInstallerPanel::showOutcome() {
    const std::optional<std::string> &error = model_.lastError();
    const std::optional<std::string> &result = model_.lastResult();
    const bool shown = model_.outcomeSource() == this && (error || result);
    outcome_->setVisible(shown);
    if (!shown)
        return;
    outcome_->setColor(error ? Look::stopFill() : Look::textSecondary());
    outcome_->setFullText(QString::fromStdString(error ? *error : *result));
}

} // namespace overbrow
