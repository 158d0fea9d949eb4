/*
 * Fills a policy row card with one rule: title and effect chip on the first line, matcher text
 * under it, and the reason last when the rule has one. The constructor reads what it needs from
 * the rule and keeps no reference to it. The spoken summary is joined from the same helpers as the
 * labels, so a change in wording reaches both.
 */
#include "Overbrow/Tabs/Policy/LivePolicyRuleRow.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Policy/PolicyWords.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

QString LivePolicyRuleRow::title(const tarnwick::PolicyRuleSpec &rule, int index) {
    if (rule.id)
        return QString::fromStdString(*rule.id);
    return QStringLiteral("rule ") + QString::number(index + 1);
}

LivePolicyRuleRow::LivePolicyRuleRow(const tarnwick::PolicyRuleSpec &rule, int index,
                                     QWidget *parent)
    : PolicyRowCard(parent) {
    QStringList summary{title(rule, index), PolicyWords::effect(rule.effect),
                        PolicyWords::matcherText(rule)};
    if (rule.reason)
        summary << QString::fromStdString(*rule.reason);
    setSummary(summary.join(QStringLiteral(" \u00B7 ")));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    title_ =
        new LookLabel(title(rule, index), Look::sans(11, QFont::Medium), Look::textSecondary());
    // With the width hint ignored, a long id cannot widen the card; the title takes what the chip
    // leaves over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(title_, 1);
    row->addSpacing(8);
    chip_ = new StateChip(PolicyWords::effect(rule.effect), PolicyWords::effectColor(rule.effect));
    row->addWidget(chip_);
    stack->addLayout(row);
    matcher_ = new DataText(PolicyWords::matcherText(rule), Look::textTertiary());
    matcher_->setMaximumLines(2);
    stack->addWidget(matcher_);
    // Without a reason no label is made and reason_ stays null, so callers of reason() must check
    // it.
    if (rule.reason) {
        reason_ = new LookLabel(QString::fromStdString(*rule.reason), Look::sans(10),
                                Look::textTertiary());
        reason_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        stack->addWidget(reason_);
    }
}

} // namespace overbrow
