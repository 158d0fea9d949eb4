/*
 * Presents a usage-limit offer with a retry button and a hand-off button, painted on a tinted
 * rounded panel. The constructor builds the widgets without the offer's texts, and refresh fills
 * them in from the stored offer and sink state, both then and after each real change. A retry
 * press puts a prompt into the queue, while a hand-off press only calls the supplied action. The
 * retry button's look, help and enabled state all follow the sink state.
 */
#include "Overbrow/Tabs/Agents/LimitOfferCard.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Tabs/Agents/AgentsLimitModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

LimitOfferCard::LimitOfferCard(LimitOffer offer, bool sinkListening, PromptQueue &queue,
                               std::function<void()> onOpenHandoffTab, QWidget *parent)
    : AccessibleGroup(QStringLiteral("Limit offer"), parent), offer_(std::move(offer)),
      sinkListening_(sinkListening), queue_(queue), onOpenHandoffTab_(std::move(onOpenHandoffTab)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    headline_ =
        new SelectableLabel(QString(), Look::sans(11, QFont::DemiBold), Look::waitFill(), 2);
    column->addWidget(headline_);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    retry_ = new PillButton(AppCopy::LimitCard::retryLabel(),
                            PillButton::tinted(Look::waitFill(), true), [this] { retry(); });
    handOff_ = new LookGhostPill(AppCopy::LimitCard::handOffLabel(),
                                 QStringLiteral("paperplane.fill"), [this] {
                                     if (onOpenHandoffTab_) {
                                         // The action is copied before it runs because it may
                                         // replace the stored function or destroy the card; the
                                         // local copy keeps the running function alive until it
                                         // returns.
                                         const auto action = onOpenHandoffTab_;
                                         action();
                                     }
                                 });
    // The hand-off help does not depend on the offer, so it is set once here and refresh leaves it
    // alone.
    handOff_->setToolTip(handOffHelp());
    actions->addWidget(retry_);
    actions->addWidget(handOff_);
    actions->addStretch(1);
    column->addLayout(actions);
    refresh();
}

// An unchanged offer and sink state return early, so repeated updates with the same values leave
// the widgets untouched.
void LimitOfferCard::setOffer(const LimitOffer &offer, bool sinkListening) {
    if (offer == offer_ && sinkListening == sinkListening_)
        return;
    offer_ = offer;
    sinkListening_ = sinkListening;
    refresh();
}

// No refresh is needed, as the button looks up the stored action at the moment of the press. An
// empty function makes the press do nothing.
void LimitOfferCard::setOnOpenHandoffTab(std::function<void()> action) {
    onOpenHandoffTab_ = std::move(action);
}

// The check is needed besides the disabled button, since this method is public and can be called
// directly. The prompt is chosen by the limit's kind alone; the offer's text does not enter it.
void LimitOfferCard::retry() {
    if (!sinkListening_)
        return;
    queue_.queue(offer_.agent, AgentsLimitModel::retryPrompt(offer_.kind).toStdString(),
                 offer_.pin);
}

// Quotes the same prompt that retry puts into the queue for this kind, so the user can read what a
// press will send. Keep both on retryPrompt, or the help would misstate it.
QString LimitOfferCard::retryReadyHelp(HookLimitKind kind) {
    return AppCopy::LimitCard::retryHelp() + QStringLiteral(" Prompt queued: \"") +
           AgentsLimitModel::retryPrompt(kind) +
           QStringLiteral(u"\" — you authorized it by pressing this button (it is user text, "
                          u"never payload-derived).");
}

QString LimitOfferCard::retryOffHelp() {
    return QStringLiteral(u"The hook sink is off — turn it on first, or the queued follow-up "
                          u"would never be delivered.") +
           QStringLiteral(" (Retry later is (unwired) while this is true)");
}

QString LimitOfferCard::handOffHelp() {
    return QStringLiteral("Composes a signed handoff draft from this session and opens the "
                          "Handoff tab: the preview shows the armored packet as data (fields, "
                          "signature, caps).") +
           QLatin1Char(' ') +
           QStringLiteral(u"Nothing runs until you press Start there — the launch is "
                          u"human-invoked and passes the shell's policy gate. ") +
           QStringLiteral("Team server is not connected") + QLatin1Char('.');
}

// Brings the headline and the retry button in line with offer_ and sinkListening_. Anything that
// changes either of them has to call this afterwards.
void LimitOfferCard::refresh() {
    headline_->setFullText(AgentsLimitModel::offerText(offer_));
    headline_->setToolTip(AgentsLimitModel::help(offer_.kind));
    if (sinkListening_) {
        retry_->setStyle(PillButton::tinted(Look::waitFill(), true));
        retry_->setToolTip(retryReadyHelp(offer_.kind));
    } else {
        // With the sink off, the button turns grey and its help explains why, instead of the
        // button disappearing.
        retry_->setStyle({Look::sans(10, QFont::DemiBold), Look::textTertiary(),
                          TarnwickSurfaces::well(), 8, 8, 4, Look::textTertiary()});
        retry_->setToolTip(retryOffHelp());
    }
    retry_->setEnabled(sinkListening_);
}

// Fill and border are the same colour at 6 % and 35 % opacity. The border is drawn second so that
// it lies over the fill.
void LimitOfferCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Look::wait();
    fill.setAlphaF(0.06);
    QColor border = Look::wait();
    border.setAlphaF(0.35);
    LookShapes::fill(painter, rect(), 12, fill);
    LookShapes::strokeInside(painter, rect(), 12, border);
}

} // namespace overbrow
