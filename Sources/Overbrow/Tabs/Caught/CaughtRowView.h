#pragma once

// One item of the shelf: its kind as a chip, its name (the path as its tooltip), its size, a
// Reveal button that selects a caught file in the file manager, and a dismiss button. The row
// takes the focus and reads as "Caught file: notes.txt, metadata only".

#include "Overbrow/Stores/CaughtItem.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace overbrow {

class CaughtRowView : public QWidget {
    Q_OBJECT
public:
    CaughtRowView(CaughtItem item, std::function<void()> onDismiss, QWidget *parent = nullptr);

    const CaughtItem &item() const { return item_; }
    QAbstractButton *revealButton() const { return reveal_; }
    QAbstractButton *dismissButton() const { return dismiss_; }

    // "file", "url", "text".
    static QString accessibilityWord(CaughtItem::Kind kind);
    // "Caught " + the word + ": " + the name + ", metadata only".
    static QString accessibilityLabel(const CaughtItem &item);
    // The size label, or "—" without a size.
    static QString sizeText(const CaughtItem &item);
    static QString revealHelp(CaughtItem::Kind kind);
    // Selects the caught file in the file manager, or the folder it was in once it is gone.
    static void revealInFinder(const CaughtItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    CaughtItem item_;
    QAbstractButton *reveal_ = nullptr;
    QAbstractButton *dismiss_ = nullptr;
    WorkFocusMark focus_;
};

} // namespace overbrow
