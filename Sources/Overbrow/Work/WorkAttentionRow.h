#pragma once

#include "Overbrow/Work/WorkPieces.h"

#include <functional>
#include <optional>

namespace overbrow {

// One needs-you item as a pressable row: who or what it concerns, the question, and the call
// to action. Without a call to action the row is disabled and pressing it does nothing.
class WorkAttentionRow : public WorkFrame {
    Q_OBJECT
public:
    WorkAttentionRow(const QString &title, const QString &question,
                     const std::optional<QString> &action, bool highlighted,
                     std::function<void()> run, QWidget *parent = nullptr);

    // Shows another state of the same item.
    void setContent(const QString &title, const QString &question,
                    const std::optional<QString> &action, std::function<void()> run);

    static WorkDynamicColor questionColor() { return WorkColor::dynamic(0x756457); }

private:
    std::function<void()> run_;
    WorkAvatar *avatar_;
    WorkLabel *title_;
    WorkLabel *question_;
    WorkLabel *action_;
    WorkLabel *unavailable_;
};

} // namespace overbrow
