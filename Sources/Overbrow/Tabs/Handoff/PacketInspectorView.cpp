/*
 * Lays out one decoded packet as labelled, inert text and keeps its time and signature state
 * current. The constructor builds the rows once, and only the two status chips and the dates row
 * change afterwards. A new expected key recomputes the signature verdict and then the expiry,
 * while the expiry can also be refreshed alone, which the owning tab does when it redraws. Static
 * helpers turn parts of the packet into strings, and numbers that cannot be a date fall back to
 * their plain digits.
 */
#include "Overbrow/Tabs/Handoff/PacketInspectorView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/WellFrame.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace overbrow {

namespace {

const QString kDot = QStringLiteral(" \u00B7 ");
const QString kWarning = QStringLiteral("\u26A0\uFE0E ");

// The length is passed along, so the text needs no terminating zero and a zero inside it does not
// cut it short. Invalid UTF-8 turns into replacement characters.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

LookLabel *heading(const QString &text) {
    return new LookLabel(text, Look::sans(9, QFont::DemiBold), Look::textTertiary());
}

LookLabel *noneLine() {
    return new LookLabel(QStringLiteral("none"), Look::sans(10), Look::textTertiary());
}

DataText *dataLine(const QString &text, const QFont &font, const QColor &color,
                   const QString &name = {}) {
    auto *line = new DataText(text, color, name);
    line->setTextFont(font);
    return line;
}

QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {}) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

// A card with the upper-cased label over the value, selectable, at its full height.
QWidget *dataRow(const QString &label, const QString &value, DataText **valueText = nullptr) {
    auto *inner = new QWidget;
    QVBoxLayout *stack = column(inner, 2, {12, 8, 12, 8});
    stack->addWidget(heading(label.toUpper()));
    auto *text = new DataText(value, Look::textSecondary(), label);
    stack->addWidget(text);
    // Hands the value widget to a caller that has to rewrite it later; the dates row uses this.
    if (valueText)
        *valueText = text;
    return pageCard(inner, 12);
}

QWidget *listSection(const QString &title, const std::vector<std::string> &items) {
    auto *section = new QWidget;
    QVBoxLayout *stack = column(section, 1);
    stack->addWidget(heading(title));
    // An empty list still gets its heading and the word "none", so it cannot be taken for a
    // section that was left out.
    if (items.empty())
        stack->addWidget(noneLine());
    for (const std::string &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto *bullet =
            new LookLabel(QStringLiteral("\u2022"), Look::sans(10), Look::textTertiary());
        // The bullet is decoration, so assistive technology is told to pass over it and read only
        // the item.
        AccessibleElement::markHidden(bullet);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(dataLine(q(item), Look::sans(10), Look::textSecondary()), 1);
        stack->addLayout(row);
    }
    return section;
}

// Guards the casts to qint64 in displayDate() and epochText(), which would be undefined for NaN,
// infinity or a value too large. The limit leaves room for the factor of 1000: 9.2e15 seconds give
// 9.2e18 milliseconds, just under the 64-bit maximum of about 9.223e18.
bool formattable(double epoch) {
    // Within the 64-bit range, and within the milliseconds a date can carry.
    return std::isfinite(epoch) && std::abs(epoch) < 9.2e15;
}

// Gives the shortest digits that read back as the same number, so 1e300 appears as "1e+300". It
// also copes with the values formattable() rejects, such as NaN.
QString rawNumber(double epoch) {
    return QString::number(epoch, 'g', QLocale::FloatingPointShortest);
}

} // namespace

PacketInspectorView::PacketInspectorView(HandoffInspector::Decoded decoded,
                                         const QString &expectedKey, IntakeClock now,
                                         QWidget *parent)
    : QWidget(parent), decoded_(std::move(decoded)), clock_(std::move(now)) {
    // Refers to the member, because the parameter of nearly the same name has been moved from by
    // now.
    const tarnwick::HandoffPacket &p = decoded_.packet;
    QVBoxLayout *stack = column(this, 8);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new StateChip(QStringLiteral("schema ") + QString::number(p.schemaVersion),
                                   Look::glacier()));
    chips->addWidget(new StateChip(QStringLiteral("id ") + q(p.id), Look::glacier()));
    // Both chips start without text. The setExpectedKey() call at the end of the constructor fills
    // them.
    expiryChip_ = new StateChip(QString(), Look::doneFill());
    chips->addWidget(expiryChip_);
    chips->addStretch(1);
    signatureChip_ = new StateChip(QString(), Look::textTertiary());
    signatureChip_->setToolTip(QStringLiteral("Ed25519 over the canonical JSON without the "
                                              "signature key (HandoffSigner.verify, in the "
                                              "binary's tag order)"));
    chips->addWidget(signatureChip_);
    stack->addLayout(chips);

    stack->addWidget(dataRow(QStringLiteral("task"), q(p.task)));
    stack->addWidget(dataRow(QStringLiteral("repo"), q(p.repoName)));
    stack->addWidget(dataRow(QStringLiteral("branch"), q(p.branch)));
    stack->addWidget(dataRow(QStringLiteral("baseCommit"), q(p.baseCommit)));
    stack->addWidget(dataRow(QStringLiteral("code"), codeText(p.code)));
    // The value stays empty here and dates_ receives its widget, since refreshExpiry() writes the
    // text together with the expiry mark.
    stack->addWidget(dataRow(QStringLiteral("created/expires"), QString(), &dates_));
    stack->addWidget(dataRow(QStringLiteral("diff"), diffText(p.diff)));

    auto *files = new QWidget;
    QVBoxLayout *fileColumn = column(files, 1);
    fileColumn->addWidget(heading(QStringLiteral("diff files")));
    // With no files only the heading remains; the diff row above then says "0 file(s)".
    for (const auto &file : p.diff.files)
        fileColumn->addWidget(new DataText(fileLine(file), Look::textSecondary()));
    stack->addWidget(files);

    auto *claims = new QWidget;
    QVBoxLayout *claimColumn = column(claims, 4);
    claimColumn->addWidget(heading(QStringLiteral("claims + evidence")));
    if (p.context.empty())
        claimColumn->addWidget(noneLine());
    // Each claim gets a frame of its own, with the evidence in smaller type beneath, so that it is
    // clear which evidence belongs to which claim.
    for (const auto &claim : p.context) {
        auto *card = new QWidget;
        QVBoxLayout *cardColumn = column(card, 1);
        cardColumn->addWidget(dataLine(q(claim.text), Look::sans(11), Look::textSecondary()));
        cardColumn->addWidget(dataLine(QStringLiteral("evidence: ") + q(claim.evidence.label) +
                                           QStringLiteral(" \u2192 ") + q(claim.evidence.target),
                                       DataText::dataFont(9), Look::textTertiary()));
        claimColumn->addWidget(new WellFrame(card, {8, 4, 8, 4}, 12, false));
    }
    stack->addWidget(claims);

    stack->addWidget(listSection(QStringLiteral("remaining"), p.remaining));
    stack->addWidget(listSection(QStringLiteral("dependencies"), p.dependencies));
    stack->addWidget(listSection(QStringLiteral("contract"), p.contract));
    stack->addWidget(dataRow(QStringLiteral("destination"), destinationText(p.destination)));
    stack->addWidget(dataRow(QStringLiteral("sender"),
                             q(p.senderName) + QStringLiteral(" \u00B7 key ") + q(p.senderKey)));
    stack->addWidget(dataRow(
        QStringLiteral("from"),
        q(tarnwick::rawValue(p.fromAgent)) + QStringLiteral(" \u00B7 session ") + q(p.fromSession) +
            QStringLiteral(" \u00B7 reason ") + q(tarnwick::rawValue(p.reason))));
    // An unsigned packet keeps this row and says so in words, whereas the nonce row below is
    // dropped when there is no nonce.
    stack->addWidget(
        dataRow(QStringLiteral("signature"),
                p.signature ? q(*p.signature) : QStringLiteral("(absent \u2014 unsigned)")));
    if (decoded_.nonce)
        stack->addWidget(dataRow(QStringLiteral("armor nonce"), q(*decoded_.nonce)));

    const QString instructionsLabel = QStringLiteral(
        "RECEIVING INSTRUCTIONS \u2014 DATA (the shell renders it; a human reads it; "
        "it is never followed)");
    stack->addWidget(
        new DataBlock(instructionsLabel, new DataText(q(p.receivingInstructions),
                                                      Look::textSecondary(), instructionsLabel)));

    // Caps problems are warnings and not a failure: the packet has decoded and is shown in full
    // above them. Without problems the block is left out.
    if (!decoded_.capsProblems.empty()) {
        auto *rows = new QWidget;
        QVBoxLayout *rowColumn = column(rows, 1);
        for (const std::string &problem : decoded_.capsProblems)
            rowColumn->addWidget(dataLine(kWarning + q(problem), Look::sans(9), Look::waitFill()));
        stack->addWidget(new DataBlock(QStringLiteral("CAPS WARNINGS (subset check \u2014 the "
                                                      "secret scan is not ported; findings are "
                                                      "not detectable here)"),
                                       rows));
    }
    // Has to come last, because it writes to both chips and, through refreshExpiry(), to the dates
    // row.
    setExpectedKey(expectedKey);
}

// Runs once at construction and again whenever the key field changes, so the verdict follows the
// typing.
void PacketInspectorView::setExpectedKey(const QString &expectedKey) {
    // The optional holds a value even for an empty field, so it is verification() that decides
    // what an empty key means.
    const std::optional<std::string> key = expectedKey.toStdString();
    const auto verdict = HandoffInspector::verification(decoded_.packet, key);
    signatureChip_->setState(signatureText(verdict), signatureColor(verdict));
    refreshExpiry();
}

// Expiry is worked out from the clock on each call and not stored. A packet can therefore run out
// while it is on show, and the chip changes at the next call, since no timer runs here. Chip,
// tooltip and dates row all use the one result and so cannot disagree.
void PacketInspectorView::refreshExpiry() {
    const tarnwick::HandoffPacket &p = decoded_.packet;
    const bool expired = isExpired(p, intakeNow(clock_));
    if (expired)
        expiryChip_->setState(QStringLiteral("EXPIRED"), Look::stopFill());
    else
        expiryChip_->setState(QStringLiteral("not expired"), Look::doneFill());
    expiryChip_->setToolTip(expired ? QStringLiteral("expiresAt is in the past (computed live)")
                                    : QString());
    // The whole text is rebuilt instead of extended, so repeated calls do not pile up expiry
    // marks.
    dates_->setText(datesText(p) +
                    (expired ? QStringLiteral("  \u26A0\uFE0E EXPIRED") : QString()));
}

bool PacketInspectorView::isExpired(const tarnwick::HandoffPacket &packet, IntakeTime now) {
    return HandoffInspector::isExpired(packet, now);
}

QString PacketInspectorView::signatureText(tarnwick::HandoffVerification verdict) {
    switch (verdict) {
    case tarnwick::HandoffVerification::valid:
        return QStringLiteral("signature valid");
    case tarnwick::HandoffVerification::unsigned_:
        return QStringLiteral("unsigned");
    case tarnwick::HandoffVerification::badSignature:
        return QStringLiteral("bad signature");
    // Leaves the switch for the shared return, so a verdict not listed here would also read as
    // "unknown sender" and not as valid.
    case tarnwick::HandoffVerification::unknownSender:
        break;
    }
    return QStringLiteral("unknown sender");
}

// Has the same shape as signatureText(); a new verdict needs a case in both, or its words and its
// colour drift apart.
QColor PacketInspectorView::signatureColor(tarnwick::HandoffVerification verdict) {
    switch (verdict) {
    case tarnwick::HandoffVerification::valid:
        return Look::doneFill();
    case tarnwick::HandoffVerification::unsigned_:
        return Look::textTertiary();
    case tarnwick::HandoffVerification::badSignature:
        return Look::stopFill();
    case tarnwick::HandoffVerification::unknownSender:
        break;
    }
    return Look::waitFill();
}

// The remote is added only when there is one. After the kind, branch main at commit abc123 with
// remote origin reads ": main @ abc123 · remote origin".
QString PacketInspectorView::codeText(const tarnwick::HandoffCodeLocation &code) {
    QString text = q(tarnwick::rawValue(code.kind)) + QStringLiteral(": ") + q(code.branch) +
                   QStringLiteral(" @ ") + q(code.commit);
    if (code.remoteName)
        text += kDot + QStringLiteral("remote ") + q(*code.remoteName);
    return text;
}

// Takes seconds since the epoch and shows local time to the minute, so the same packet reads
// differently in another time zone. In UTC, 1700000000 gives "2023-11-14 22:13".
QString PacketInspectorView::displayDate(double epoch) {
    if (!formattable(epoch))
        return rawNumber(epoch);
    // The fraction is cut to whole milliseconds, not rounded: 1700000000.9996 becomes
    // 1700000000999.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::trunc(epoch * 1000)),
                                                          QTimeZone::systemTimeZone());
    // A number can pass formattable() and still give no valid date, so it too falls back to
    // digits.
    if (!date.isValid())
        return rawNumber(epoch);
    // The C locale keeps digits and layout the same whatever language the user has set.
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Shows whole seconds without an exponent. The fraction is cut towards zero, so 1700000000.9 gives
// 1700000000 and -1.5 gives -1.
QString PacketInspectorView::epochText(double epoch) {
    if (!formattable(epoch))
        return rawNumber(epoch);
    return QString::number(qint64(std::trunc(epoch)));
}

// The epoch values stand beside the local times because they do not depend on the time zone. A
// packet valid for one day reads, in UTC, "2023-11-14 22:13 → 2023-11-15 22:13 (epoch 1700000000 →
// 1700086400)".
QString PacketInspectorView::datesText(const tarnwick::HandoffPacket &packet) {
    return displayDate(packet.createdAt) + QStringLiteral(" \u2192 ") +
           displayDate(packet.expiresAt) + QStringLiteral(" (epoch ") +
           epochText(packet.createdAt) + QStringLiteral(" \u2192 ") + epochText(packet.expiresAt) +
           QLatin1Char(')');
}

// With 12 lines added, 3 removed, two files listed and one omitted this gives "+12 −3 · 2 file(s)
// · 1 omitted". The file count covers the listed files only, and a count of zero omitted files is
// not mentioned.
QString PacketInspectorView::diffText(const tarnwick::HandoffDiffSummary &diff) {
    QStringList parts{QStringLiteral("+") + QString::number(diff.added) +
                          QStringLiteral(" \u2212") + QString::number(diff.removed),
                      QString::number(diff.files.size()) + QStringLiteral(" file(s)")};
    if (diff.omittedFiles > 0)
        parts << QString::number(diff.omittedFiles) + QStringLiteral(" omitted");
    return parts.join(kDot);
}

// The kind always comes first, and agent, member and team follow in that order as far as they are
// set, so absent parts leave no empty separators.
QString PacketInspectorView::destinationText(const tarnwick::HandoffDestination &destination) {
    QStringList parts{q(tarnwick::rawValue(destination.kind))};
    if (destination.agent)
        parts << q(tarnwick::rawValue(*destination.agent));
    if (destination.memberID)
        parts << QStringLiteral("member ") + q(*destination.memberID);
    if (destination.teamID)
        parts << QStringLiteral("team ") + q(*destination.teamID);
    return parts.join(kDot);
}

// The two counts may be missing independently, and a missing one is shown as unknown, not as zero.
// Five added with no removed count gives "+5 −?", while a removed count of 0 gives "+5 −0". The
// tests ask whether a count is present, not whether it differs from zero.
QString PacketInspectorView::fileLine(const tarnwick::HandoffFileStat &file) {
    QString counts;
    if (file.added && file.removed)
        counts = QStringLiteral("+") + QString::number(*file.added) + QStringLiteral(" \u2212") +
                 QString::number(*file.removed);
    else if (file.added)
        counts = QStringLiteral("+") + QString::number(*file.added) + QStringLiteral(" \u2212?");
    else if (file.removed)
        counts = QStringLiteral("+? \u2212") + QString::number(*file.removed);
    else
        counts = QStringLiteral("no line counts");
    return counts + QStringLiteral("  ") + q(file.path);
}

} // namespace overbrow
