#pragma once

// The rounded card of the notch pages' rows and state panels: the card surface behind the
// content and a hairline inside the card's edge. The card adds no padding; callers pad their
// content first, so the hairline never meets it.

#include <QColor>
#include <QWidget>

namespace overbrow {

namespace PageRestyle {
// The fill of page cards: the card surface colour.
const QColor &cardFill();
} // namespace PageRestyle

class PageCard : public QWidget {
    Q_OBJECT
public:
    // The card takes over `content` (which may be null: the caller then gives the card a
    // layout of its own).
    explicit PageCard(QWidget *content = nullptr, qreal cornerRadius = 12,
                      QWidget *parent = nullptr);

    QWidget *content() const { return content_; }
    qreal cornerRadius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *content_;
    qreal radius_;
};

// `content` set in a card of the given corner radius.
PageCard *pageCard(QWidget *content, qreal cornerRadius);

} // namespace overbrow
