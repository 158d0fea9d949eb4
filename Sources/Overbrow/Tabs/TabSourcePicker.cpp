/*
 * Keeps a tab's choice between two sources and passes each change on. A press on a segment and a
 * call from code both go through setMode, which saves the mode, switches the pages, informs the
 * app store and then signals. Construction loads the saved mode but informs nobody, so the page
 * has to hand over its pages and publish the state itself.
 */
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/SegmentButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

namespace {

constexpr int kHeight = 24;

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
    row->setContentsMargins(SegmentButton::inset, 0, SegmentButton::inset, 0);
    row->setSpacing(0);
    demo_ = new SegmentButton(QStringLiteral("DEMO"), this);
    live_ = new SegmentButton(QStringLiteral("LIVE"), this);
    row->addWidget(demo_);
    row->addWidget(live_);
    segment(mode_)->setChecked(true);
    // Calling setChecked does not emit clicked, so setMode can set both segments without calling
    // itself again.
    connect(demo_, &QAbstractButton::clicked, this, [this] { setMode(TabMode::demo); });
    connect(live_, &QAbstractButton::clicked, this, [this] { setMode(TabMode::live); });
}

QAbstractButton *TabSourcePicker::segment(TabMode mode) const {
    return mode == TabMode::demo ? demo_ : live_;
}

void TabSourcePicker::setMode(TabMode mode) {
    // Done even when the mode stays the same, so that a press on the chosen segment cannot leave
    // it unchecked.
    demo_->setChecked(mode == TabMode::demo);
    live_->setChecked(mode == TabMode::live);
    if (mode == mode_)
        return;
    mode_ = mode;
    TabModePreference::save(mode_, NotchTabs::rawValue(tab_), UserDefaults::standard());
    showPage();
    publishDemoState();
    // Comes last, so listeners find the mode saved and the pages already switched.
    emit modeChanged(mode_);
}

void TabSourcePicker::showPages(QWidget *demo, QWidget *live) {
    demoPage_ = demo;
    livePage_ = live;
    showPage();
}

void TabSourcePicker::showPage() {
    // Either page may be null, as both are until showPages is called.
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
    SegmentButton::paintTrack(p, QRectF(rect()));
}

} // namespace overbrow
