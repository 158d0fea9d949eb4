#pragma once

#include "Overbrow/Work/WorkColor.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace overbrow {

// Plain text in runs of their own weight and colour, wrapped onto as many lines as the width
// needs, with extra space between lines. Never read as markup.
class WorkParagraph : public QWidget {
    Q_OBJECT
public:
    struct Run {
        // A colour of none: the paragraph's colour.
        Run(QString text, QFont::Weight weight = QFont::Normal,
            std::optional<WorkDynamicColor> color = std::nullopt)
            : text(std::move(text)), weight(weight), color(color) {}
        QString text;
        QFont::Weight weight;
        std::optional<WorkDynamicColor> color;
    };

    WorkParagraph(QList<Run> runs, int pixelSize, WorkDynamicColor color, qreal lineSpacing = 0,
                  QWidget *parent = nullptr);
    // One line that is never wrapped (a control's label).
    WorkParagraph *singleLine();

    QString text() const;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays the text out at the width and returns its height; paints when a painter is given.
    qreal layout(qreal width, class QPainter *painter) const;
    qreal naturalWidth() const;

    QList<Run> runs_;
    int pixelSize_;
    WorkDynamicColor color_;
    qreal lineSpacing_;
    bool wrap_ = true;
};

} // namespace overbrow
