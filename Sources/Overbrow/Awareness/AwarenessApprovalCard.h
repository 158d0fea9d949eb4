#pragma once

// The card of one held tool request: its title, command (or the privacy line), countdown,
// second-approval line and the pills to allow once, deny or, in privacy mode, review it in
// the desktop window. The model turns a request into the texts and actions; the card draws
// the model and hands every press to its owner's callbacks.

#include "Overbrow/Awareness/AwarenessHeldRequest.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace overbrow {

class AwarenessPillButton;

struct AwarenessApprovalCardModel {
    enum class Action { allowOnce, deny, reviewInTarnwick };

    QString requestId;
    QString toolName;
    QString detail;
    bool isCommandHidden = false;
    std::optional<QDateTime> expiresAt;
    std::optional<AwarenessArmedState> armed;
    QList<Action> actions;

    AwarenessApprovalCardModel(const AwarenessHeldRequest &request, bool hideDetails);

    static QString title(Action action);
    Action primary() const;
    std::optional<QString> armedLine() const;
    void perform(Action action, const std::function<void(const QString &, bool)> &onDecide,
                 const std::function<void(const MainRoute &)> &onRoute) const;

    bool operator==(const AwarenessApprovalCardModel &) const = default;
};

class AwarenessApprovalCard : public QWidget {
    Q_OBJECT
public:
    AwarenessApprovalCard(const AwarenessHeldRequest &request, bool hideDetails,
                          std::function<void(const QString &, bool)> onDecide,
                          std::function<void(const MainRoute &)> onRoute,
                          QWidget *parent = nullptr);

    const AwarenessApprovalCardModel &model() const { return model_; }
    QList<AwarenessPillButton *> pills() const { return pills_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AwarenessApprovalCardModel model_;
    std::function<void(const QString &, bool)> onDecide_;
    std::function<void(const MainRoute &)> onRoute_;
    QList<AwarenessPillButton *> pills_;
};

} // namespace overbrow
