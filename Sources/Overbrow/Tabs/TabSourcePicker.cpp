#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

namespace {

constexpr int kHeight = 24;
constexpr qreal kRadius = 7;
constexpr int kInset = 2;

// One segment: its title, on the selected fill while chosen.
class Segment : public QAbstractButton {
public:
    Segment(const QString &title, QWidget *parent) : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setFont(Look::sans(11, QFont::DemiBold));
        // Checked is the chosen segment; the picker, not the press, sets it. Each segment is
        // a stop of its own for Tab.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The chosen fill keeps the inset from the track's edge; the segment itself spans the
        // picker's height, so that it lines up with the controls beside the picker.
        const QRectF bounds = QRectF(rect()).adjusted(0, kInset, 0, -kInset);
        if (isChecked())
            LookShapes::fill(p, bounds, kRadius - kInset, TarnwickSurfaces::slabSecondary());
        QColor color = isChecked() ? Look::textPrimary() : Look::textSecondary();
        if (isDown())
            color.setAlphaF(0.6f);
        p.setPen(color);
        p.setFont(font());
        p.drawText(bounds, Qt::AlignCenter, text());
        if (focus_.isShown(this))
            paintWorkFocusRing(p, bounds, kRadius - kInset, Look::textPrimary());
    }
    void focusInEvent(QFocusEvent *event) override {
        focus_.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    WorkFocusMark focus_;
};

} // namespace

TabSourcePicker::TabSourcePicker(NotchTab tab, AppStore &store, const QString &label,
                                 const QString &help, QWidget *parent)
    : QWidget(parent), tab_(tab), store_(store),
      mode_(TabModePreference::load(NotchTabs::rawValue(tab), UserDefaults::standard())) {
    setAccessibleName(label);
    setToolTip(help);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(0);
    demo_ = new Segment(QStringLiteral("DEMO"), this);
    live_ = new Segment(QStringLiteral("LIVE"), this);
    row->addWidget(demo_);
    row->addWidget(live_);
    segment(mode_)->setChecked(true);
    connect(demo_, &QAbstractButton::clicked, this, [this] { setMode(TabMode::demo); });
    connect(live_, &QAbstractButton::clicked, this, [this] { setMode(TabMode::live); });
}

QAbstractButton *TabSourcePicker::segment(TabMode mode) const {
    return mode == TabMode::demo ? demo_ : live_;
}

void TabSourcePicker::setMode(TabMode mode) {
    demo_->setChecked(mode == TabMode::demo);
    live_->setChecked(mode == TabMode::live);
    if (mode == mode_)
        return;
    mode_ = mode;
    TabModePreference::save(mode_, NotchTabs::rawValue(tab_), UserDefaults::standard());
    showPage();
    publishDemoState();
    emit modeChanged(mode_);
}

void TabSourcePicker::showPages(QWidget *demo, QWidget *live) {
    demoPage_ = demo;
    livePage_ = live;
    showPage();
}

void TabSourcePicker::showPage() {
    if (demoPage_)
        demoPage_->setVisible(mode_ == TabMode::demo);
    if (livePage_)
        livePage_->setVisible(mode_ == TabMode::live);
}

void TabSourcePicker::publishDemoState() {
    store_.setDemoVisibleTab(mode_ == TabMode::demo ? std::optional(tab_) : std::nullopt);
}

QSize TabSourcePicker::sizeHint() const {
    return {width, kHeight};
}

void TabSourcePicker::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    LookShapes::fill(p, rect(), kRadius, TarnwickSurfaces::well());
    LookShapes::strokeInside(p, rect(), kRadius, TarnwickSurfaces::cardHairline());
}

} // namespace overbrow
