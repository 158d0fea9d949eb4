#pragma once

// One decoded handoff packet shown field by field as inert text: chips for the schema, the id,
// the expiry and the signature verdict, a card per scalar field, the changed files, the claims
// with their evidence, the three lists, the receiving instructions and the caps warnings.
// Nothing of the packet is followed; every value outside the chips can be selected.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HandoffInspector.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace overbrow {

class DataText;
class StateChip;

class PacketInspectorView : public QWidget {
    Q_OBJECT
public:
    // `expectedKey` as typed; the signature chip trims it. `now` is asked for the expiry.
    PacketInspectorView(HandoffInspector::Decoded decoded, const QString &expectedKey,
                        IntakeClock now = {}, QWidget *parent = nullptr);

    const HandoffInspector::Decoded &decoded() const { return decoded_; }
    // The signature chip follows the key as it is typed; like every redraw, a key typed also
    // reads the clock again for the expiry.
    void setExpectedKey(const QString &expectedKey);
    // Reads the clock again: the expiry chip and the created/expires card follow it. The view
    // that holds the inspector calls it whenever it redraws.
    void refreshExpiry();
    StateChip *signatureChip() const { return signatureChip_; }
    StateChip *expiryChip() const { return expiryChip_; }

    // From `expiresAt` on.
    static bool isExpired(const tarnwick::HandoffPacket &packet, IntakeTime now);
    // "signature valid" (green), "unsigned" (tertiary), "bad signature" (red), "unknown
    // sender" (amber).
    static QString signatureText(tarnwick::HandoffVerification verdict);
    static QColor signatureColor(tarnwick::HandoffVerification verdict);

    // The value texts of the cards.
    static QString codeText(const tarnwick::HandoffCodeLocation &code);
    static QString datesText(const tarnwick::HandoffPacket &packet);
    static QString diffText(const tarnwick::HandoffDiffSummary &diff);
    static QString destinationText(const tarnwick::HandoffDestination &destination);
    static QString fileLine(const tarnwick::HandoffFileStat &file);
    // yyyy-MM-dd HH:mm in the local time zone; a time that is not finite, lies outside the
    // 64-bit range or has no date is written as the number itself.
    static QString displayDate(double epoch);
    // The seconds truncated toward zero; the number itself for the same times.
    static QString epochText(double epoch);

private:
    HandoffInspector::Decoded decoded_;
    IntakeClock clock_;
    StateChip *signatureChip_ = nullptr;
    StateChip *expiryChip_ = nullptr;
    DataText *dates_ = nullptr;
};

} // namespace overbrow
