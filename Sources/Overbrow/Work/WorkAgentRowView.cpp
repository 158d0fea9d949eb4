/*
 * Shows one agent row as a painted dot, an elided title and then either a link or a status label.
 * The constructor builds the widgets once and fills them through setRow, which also applies later
 * updates, so a new row and a changed one follow the same rules. Whether the link or the label is
 * visible depends on comparing the row's status text with one constant.
 */
#include "Overbrow/Work/WorkAgentRowView.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

// The agent's activity dot.
class WorkAgentRowView::Dot : public QWidget {
public:
    Dot() {
        setFixedSize(6, 6);
        WorkAccessibility::markDecorative(this);
    }
    void setWorking(bool working) {
        // An unchanged state returns early, so repeated setRow calls do not ask for needless
        // repaints.
        if (working == working_)
            return;
        working_ = working;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor c = working_ ? WorkColor::green.current() : WorkColor::faint.current();
        if (!working_)
            c.setAlphaF(0.45);
        painter.setBrush(c);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool working_ = false;
};

namespace {
// Must equal the status text that WorkAgentRow::make gives a failed harness, since setRow compares
// the two; if they differ, the link to the settings does not appear.
const QString notConnected = QStringLiteral("Not connected");
} // namespace

WorkAgentRowView::WorkAgentRowView(const WorkAgentRow &row, std::function<void()> openAgentSettings,
                                   QWidget *parent)
    : QWidget(parent), dot_(new Dot),
      title_((new WorkLabel(row.title, 11, QFont::Normal, WorkColor::muted))->elided()),
      connect_(new WorkTextButton(notConnected, 11, QFont::Normal, WorkColor::accentText)),
      status_(new WorkLabel(QString(), 10, QFont::Normal, WorkColor::faint)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 4, 9, 4);
    layout->setSpacing(6);
    layout->addWidget(dot_);
    layout->addWidget(title_, 1);
    layout->addSpacing(4);
    layout->addWidget(connect_);
    layout->addWidget(status_);
    WorkAccessibility::markCombined(this);
    connect(connect_, &QAbstractButton::clicked, this, [openAgentSettings] {
        if (openAgentSettings)
            openAgentSettings();
    });
    // Comes after the layout has taken the widgets as children, because setRow makes some of them
    // visible and a parentless widget would open as its own window.
    setRow(row);
}

void WorkAgentRowView::setRow(const WorkAgentRow &row) {
    dot_->setWorking(row.working);
    title_->setFullText(row.title);
    const bool offersConnect = row.status == notConnected;
    connect_->setVisible(offersConnect);
    status_->setVisible(!offersConnect);
    status_->setFullText(row.status);
    workSetPlainToolTip(this, row.title + QStringLiteral(" · ") + row.status);
    setAccessibleName(row.title + QStringLiteral(" · ") + row.status);
    setProperty("workAgentRow", row.id);
}

} // namespace overbrow
