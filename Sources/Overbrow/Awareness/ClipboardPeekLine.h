#pragma once

// The newest clipboard text as one line of a peek: at most 140 points wide, aligned to the
// trailing edge and cut at its end; its tooltip is the whole text, and it reads
// "Clipboard <text>".

#include "Overbrow/Design/LookLabel.h"

namespace overbrow {

class ClipboardPeekLine : public LookLabel {
    Q_OBJECT
public:
    static constexpr int maxWidth = 140;

    explicit ClipboardPeekLine(QString text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void apply();
};

} // namespace overbrow
