/*
 * Turns a held request into a plain model of texts and actions, then builds the card's widgets
 * from that model once, in the constructor. The card has no way to take another request or privacy
 * setting, so a change needs a new card. A pressed pill goes to the model's perform, which picks
 * the owner's callback: a decision with the request's id, or a route to the request in the main
 * window. The card keeps no record of the press and does not change its own look after it.
 */
#include "Overbrow/Awareness/AwarenessApprovalCard.h"

#include "Overbrow/Awareness/AwarenessPrivacy.h"
#include "Overbrow/Awareness/AwarenessRows.h"
#include "Overbrow/Awareness/AwarenessText.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace overbrow {

// The title and detail come from AwarenessPrivacy::heldCard, which is given the privacy switch;
// the id, expiry and armed state are copied from the request in both modes.
AwarenessApprovalCardModel::AwarenessApprovalCardModel(const AwarenessHeldRequest &request,
                                                       bool hideDetails) {
    const AwarenessPrivacy::HeldCard card = AwarenessPrivacy::heldCard(request, hideDetails);
    requestId = request.id;
    toolName = card.title;
    detail = card.detail;
    isCommandHidden = hideDetails;
    expiresAt = request.expiresAt;
    armed = request.armed;
    // The order here is the order of the pills. In privacy mode the review comes first, but
    // allowing and denying remain possible.
    actions = hideDetails ? QList<Action>{Action::reviewInTarnwick, Action::allowOnce, Action::deny}
                          : QList<Action>{Action::allowOnce, Action::deny};
}

QString AwarenessApprovalCardModel::title(Action action) {
    switch (action) {
    case Action::allowOnce:
        return QStringLiteral("Allow once");
    case Action::deny:
        return QStringLiteral("Deny");
    case Action::reviewInTarnwick:
        return QStringLiteral("Review in Tarnwick");
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new action lacks a title.
    return {};
}

// In both modes this is the first entry of actions. It has to be one of them, or no pill would be
// drawn in the primary style.
AwarenessApprovalCardModel::Action AwarenessApprovalCardModel::primary() const {
    return isCommandHidden ? Action::reviewInTarnwick : Action::allowOnce;
}

// Empty when the request is not armed, and the card then leaves the line out.
std::optional<QString> AwarenessApprovalCardModel::armedLine() const {
    if (!armed)
        return std::nullopt;
    switch (*armed) {
    case AwarenessArmedState::secondApproval:
        return QStringLiteral("Second approval needed — press Allow once again");
    case AwarenessArmedState::waitingDistinctReviewer:
        return QStringLiteral("Waiting for a second reviewer…");
    }
    return std::nullopt;
}

// Calls at most one callback, once; if the owner passed an empty one, the press does nothing.
void AwarenessApprovalCardModel::perform(
    Action action, const std::function<void(const QString &, bool)> &onDecide,
    const std::function<void(const MainRoute &)> &onRoute) const {
    switch (action) {
    case Action::allowOnce:
        if (onDecide)
            onDecide(requestId, true);
        break;
    case Action::deny:
        if (onDecide)
            onDecide(requestId, false);
        break;
    // Only navigates: no decision is sent, so the request is neither allowed nor denied by this
    // press.
    case Action::reviewInTarnwick:
        if (onRoute)
            onRoute(MainRoute::heldRequest(requestId.toStdString()));
        break;
    }
}

namespace {

// The icon tile: a symbol on a small rounded square.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget *parent) : QWidget(parent) {
        // The painting below centres the symbol with the same 34, so the two must change together.
        setFixedSize(34, 34);
        // The tile is decoration; the card's accessible name already carries the title.
        AccessibleElement::markHidden(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill(Qt::white);
        fill.setAlphaF(0.07f);
        p.fillPath(path, fill);
        // Equal margins centre the symbol: a side of 20 would leave (34 - 20) / 2 = 7 on each
        // edge.
        const qreal side = Symbol::side(15);
        Symbol::paint(p, QRectF((34 - side) / 2, (34 - side) / 2, side, side),
                      QStringLiteral("terminal"), Look::textPrimary(), 15);
    }
};

} // namespace

// The widgets made here get this card, or the armed line inside it, as parent, so Qt deletes them
// with the card.
AwarenessApprovalCard::AwarenessApprovalCard(const AwarenessHeldRequest &request, bool hideDetails,
                                             std::function<void(const QString &, bool)> onDecide,
                                             std::function<void(const MainRoute &)> onRoute,
                                             QWidget *parent)
    : QWidget(parent), model_(request, hideDetails), onDecide_(std::move(onDecide)),
      onRoute_(std::move(onRoute)) {
    setAccessibleName(model_.toolName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(this), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    // The stretch of 1 gives the title the spare width and keeps the countdown, if there is one,
    // at the far end.
    titleLine->addWidget(
        new LookLabel(model_.toolName, Look::sans(14, QFont::DemiBold), Look::textPrimary(), this),
        1);
    if (model_.expiresAt)
        titleLine->addWidget(new ApprovalCountdownView(*model_.expiresAt, this));
    column->addLayout(titleLine);
    // The privacy line is added whatever it holds, in the sans face; a command is set in the mono
    // face and gets no label when it is empty.
    if (model_.isCommandHidden) {
        column->addWidget(
            AwarenessText::make(model_.detail, Look::sans(12), Look::textSecondary(), this, 0));
    } else if (!model_.detail.isEmpty()) {
        column->addWidget(
            AwarenessText::make(model_.detail, Look::mono(11.5), Look::textSecondary(), this, 3));
    }
    // Symbol and text sit in one widget that is marked as static text under the full sentence, so
    // assistive tools can read the line as a unit.
    if (const std::optional<QString> armed = model_.armedLine()) {
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 0);
        row->setSpacing(5);
        auto *mark = new SymbolView(QStringLiteral("exclamationmark.circle.fill"), 11,
                                    AwarenessPalette::amber(), line);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(AwarenessText::make(*armed, Look::sans(12, QFont::DemiBold),
                                           AwarenessPalette::amber(), line, 0),
                       1);
        line->setAccessibleName(*armed);
        AccessibleElement::mark(line, QAccessible::StaticText);
        column->addWidget(line);
    }
    header->addLayout(column, 1);
    layout->addLayout(header);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (const AwarenessApprovalCardModel::Action action : model_.actions) {
        using Style = AwarenessPillButton::Style;
        // Deny is tested first and is destructive in both modes. In privacy mode the review is
        // primary and allowing secondary; otherwise allowing is primary and no pill is secondary.
        const Style style = action == AwarenessApprovalCardModel::Action::deny ? Style::destructive
                            : action == model_.primary()                       ? Style::primary
                                                                               : Style::secondary;
        // The action is captured by value because the loop variable is gone by the time of a
        // press; the model and callbacks are read from the card at that moment.
        auto *pill = new AwarenessPillButton(
            AwarenessApprovalCardModel::title(action), style, std::nullopt,
            [this, action] { model_.perform(action, onDecide_, onRoute_); }, this);
        // Kept in the order of model_.actions; the list only refers to the pills, which the card
        // owns as their parent.
        pills_.append(pill);
        actions->addWidget(pill);
    }
    // Takes up the spare width, so the pills stay together at the leading edge.
    actions->addStretch(1);
    layout->addLayout(actions);
}

// Draws only the rounded background; the child widgets paint themselves on top of it.
void AwarenessApprovalCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path, AwarenessPalette::card());
}

} // namespace overbrow
