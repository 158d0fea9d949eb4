#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

// The panel in which the Work dialogs show progress, success and empty states: the Work
// blank state (glyph, title, text and an optional button that runs `run`) and, when given, a
// small faint note under it.
class WorkRecoveryState : public QWidget {
    Q_OBJECT
public:
    WorkRecoveryState(const QString &glyph, const QString &title, const QString &text,
                      const std::optional<QString> &note, const std::optional<QString> &action,
                      std::function<void()> run, QWidget *parent = nullptr);
};

} // namespace overbrow
