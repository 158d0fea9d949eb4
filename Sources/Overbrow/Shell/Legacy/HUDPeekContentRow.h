#pragma once

// One system reading as the legacy peek shows it: the reading's symbol and caption on a small
// rounded slab, or "—" when the machine gives none for the kind. The reading is taken from the
// machine each time the row is refreshed. It reads as one element: the reading's label, else
// "No <kind> sample".

#include "Overbrow/Awareness/WingHUD.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace overbrow {

class HUDPeekContentRow : public QWidget {
    Q_OBJECT
public:
    explicit HUDPeekContentRow(WingHUDKind kind, QWidget *parent = nullptr);

    WingHUDKind kind() const { return kind_; }
    void setKind(WingHUDKind kind);
    // Reads the machine again.
    void refresh();
    const std::optional<WingHUDContent::Reading> &reading() const { return reading_; }

    // What the row shows for a kind and a reading: the caption, or "—".
    static QString shownText(const std::optional<WingHUDContent::Reading> &reading);
    static QString accessibilityLabel(WingHUDKind kind,
                                      const std::optional<WingHUDContent::Reading> &reading);
    static QString toolTip(WingHUDKind kind);
    // The machine's reading for a kind now: the output volume, or the battery when it
    // charges or runs low; none for the kinds that have no reading here.
    static std::optional<WingHUDContent::Reading> currentReading(WingHUDKind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    WingHUDKind kind_;
    std::optional<WingHUDContent::Reading> reading_;
};

} // namespace overbrow
