#pragma once

#include <QWidget>

class QVBoxLayout;

namespace overbrow {

class OverbrowModel;

// The closed, peek and open stage views that the panel controller hands to the root view,
// which takes them over.
struct AwarenessNotchStages {
    QWidget *closed = nullptr;
    QWidget *peek = nullptr;
    QWidget *open = nullptr;

    // Three clear views that draw nothing.
    static AwarenessNotchStages empty();
};

// The container of an open stage: a clear band as high as the notch (at least 32 points), so
// that the content starts below the physical or virtual notch, the content inset 12 points at
// the sides, and free room below.
class AwarenessNotchOpenStack : public QWidget {
    Q_OBJECT
public:
    AwarenessNotchOpenStack(OverbrowModel &model, QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    double bandHeight() const;

private:
    void updateBand();

    OverbrowModel &model_;
    QWidget *content_;
    QWidget *band_;
};

} // namespace overbrow
