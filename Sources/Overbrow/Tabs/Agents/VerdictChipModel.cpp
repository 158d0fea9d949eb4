/*
 * Maps the classifier's risk class, the saved policy's verdict and a refused allow attempt to chip
 * values of text, tint and help. The three public functions are independent, share no state and
 * return nullopt for absent input, so a caller can decide from the result alone whether a chip is
 * shown. Details such as the rule and its reason go into the help, which keeps each chip's text
 * one of a few fixed words.
 */
#include "Overbrow/Tabs/Agents/VerdictChipModel.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QStringList>

namespace overbrow::VerdictChipModel {

using tarnwick::PolicyEffect;
using tarnwick::PolicyRisk;

std::optional<VerdictChip> classChip(const std::optional<PolicyRisk> &risk) {
    if (!risk)
        return std::nullopt;
    // The switch has no default, so a compiler can warn when a new enumerator has no chip; a value
    // outside the listed cases falls through to the nullopt at the end.
    switch (*risk) {
    case PolicyRisk::r:
        return VerdictChip{QStringLiteral("Class r"), Look::glacier(),
                           QStringLiteral(u"Class r — reads")};
    case PolicyRisk::v:
        return VerdictChip{QStringLiteral("Class v"), TarnwickSurfaces::statusGreen(),
                           QStringLiteral(u"Class v — a change git can undo")};
    case PolicyRisk::e:
        // This help text names the platform, so it passes through DesktopWords::reword; the other
        // class texts do not and are used as written.
        return VerdictChip{QStringLiteral("Class e"), Look::waitFill(),
                           DesktopWords::reword(u"Class e — something leaves this Mac")};
    case PolicyRisk::f:
        return VerdictChip{
            QStringLiteral("Class f"), Look::waitFill(),
            QStringLiteral(u"Class f — publish/deploy/spend/merge (the two-person vocabulary)")};
    case PolicyRisk::d:
        return VerdictChip{QStringLiteral("Class d"), Look::stopFill(),
                           QStringLiteral(u"Class d — deletes or unknown")};
    }
    return std::nullopt;
}

namespace {

// Builds the help from the parts that exist, base first, then rule, then reason. Joining a list
// means a missing part leaves no stray dash: base "B" with rule "x1" and no reason gives "B — rule
// x1", and with neither it is just "B".
QString effectHelp(const tarnwick::PolicyVerdict &verdict, const QString &base) {
    QStringList parts{base};
    if (verdict.ruleID)
        parts << QStringLiteral("rule ") + QString::fromStdString(*verdict.ruleID);
    if (verdict.reason && !verdict.reason->empty())
        parts << QStringLiteral("reason: ") + QString::fromStdString(*verdict.reason);
    return parts.join(QStringLiteral(u" — "));
}

} // namespace

std::optional<VerdictChip> effectChip(const std::optional<tarnwick::PolicyVerdict> &verdict) {
    if (!verdict)
        return std::nullopt;
    switch (verdict->effect) {
    case PolicyEffect::allow:
        return VerdictChip{QStringLiteral("policy endorses"), Look::doneFill(),
                           effectHelp(*verdict, QStringLiteral("the saved policy endorses an "
                                                               "allow"))};
    // An ask verdict gives the same nullopt as no verdict, so a caller cannot tell the two apart
    // from the result.
    case PolicyEffect::ask:
        return std::nullopt;
    case PolicyEffect::requireSecond:
        return VerdictChip{
            QStringLiteral("policy: require second"), Look::waitFill(),
            effectHelp(*verdict, QStringLiteral(u"a saved rule requires a second person — allow "
                                                u"needs the two-press confirm (the local "
                                                u"single-user stand-in)"))};
    case PolicyEffect::block:
        return VerdictChip{
            QStringLiteral("policy: block"), Look::stopFill(),
            effectHelp(*verdict, QStringLiteral(u"a saved block rule governs this request — an "
                                                u"allow attempt is refused (the deny reply goes "
                                                u"out instead)"))};
    }
    return std::nullopt;
}

std::optional<VerdictChip> refusalChip(const std::optional<HookApprovalDecision> &refusedAttempt,
                                       const std::optional<std::string> &ruleReason) {
    // Only the presence of the attempt counts; what was decided in it is not read, so every
    // refused attempt gets the same chip.
    if (!refusedAttempt)
        return std::nullopt;
    QString help = QStringLiteral(u"a saved block rule refused the allow attempt — the deny reply "
                                  u"went out instead (the receipt reads blockedByPolicy)");
    // A missing and an empty reason are treated alike, so the help never ends in a bare "rule
    // reason: ".
    if (ruleReason && !ruleReason->empty())
        help += QStringLiteral(u" — rule reason: ") + QString::fromStdString(*ruleReason);
    return VerdictChip{QStringLiteral("blocked by policy"), Look::stopFill(), help};
}

} // namespace overbrow::VerdictChipModel
