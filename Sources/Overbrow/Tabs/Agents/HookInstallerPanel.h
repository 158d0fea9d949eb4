#pragma once

// The hook installer's controls over a view's installer model: Install and Remove for the
// agent the model has chosen, or a row of them for each agent with its status line. What a
// press did, or why it was refused, shows under the rows of the panel where it was pressed.

#include "Overbrow/Intake/HookInstaller.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class LookLabel;
class SelectableLabel;

class HookInstallerPanel : public QWidget {
    Q_OBJECT
public:
    enum class Agents { chosen, all };

    HookInstallerPanel(HookInstallerModel &model, Agents agents, QWidget *parent = nullptr);

    // Reads the statuses again for the rows and their help texts.
    void refresh();
    void install(HookAgentKind kind);
    void uninstall(HookAgentKind kind);

    // The row's buttons; in the chosen form, the one row follows the model's agent.
    QAbstractButton *installButton(HookAgentKind kind) const;
    QAbstractButton *removeButton(HookAgentKind kind) const;
    // The line of what the last press here did or why it was refused.
    SelectableLabel *outcome() const { return outcome_; }

    // "Writes the hook script and adds our entries to …".
    static QString installHelp(HookAgentKind kind, const QString &settings);
    static QString removeHelp(const QString &settings);
    static const QString &introText();

private:
    struct Row {
        HookAgentKind kind;
        LookLabel *label;
        SelectableLabel *status; // the all-agents form only
        QAbstractButton *install;
        QAbstractButton *remove;
    };

    HookInstallerModel &model_;
    Agents agents_;
    std::vector<Row> rows_;
    SelectableLabel *outcome_;

    Row makeRow(HookAgentKind kind, QVBoxLayout *column);
    HookAgentKind pressedKind(HookAgentKind rowKind) const;
    HookAgentKind rowKind(const Row &row) const;
    void showOutcome();
};

} // namespace overbrow
