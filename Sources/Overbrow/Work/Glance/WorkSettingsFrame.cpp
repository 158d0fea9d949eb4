#include "Overbrow/Work/Glance/WorkSettingsFrame.h"

#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// One section of the sidebar: symbol, three spaces and the name, on a soft card when selected.
class SectionButton : public QAbstractButton {
public:
    SectionButton(WorkSettingsTab tab, QWidget *parent = nullptr)
        : QAbstractButton(parent), tab_(tab) {
        setText(tab.symbol() + QStringLiteral("   ") + tab.rawValue());
        setAccessibleName(tab.rawValue());
        setCheckable(true);
        // A choice among the sections, chosen alike by pointer, keyboard and accessible action.
        WorkAccessibility::markChoice(this);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(WorkFont::system(11));
    }
    WorkSettingsTab tab() const { return tab_; }

    QSize sizeHint() const override {
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        const QFontMetrics fm(bold);
        return QSize(fm.horizontalAdvance(text()) + 18, fm.height() + 18);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(WorkColor::dynamic(0xFFFAF3).current());
            painter.drawRoundedRect(QRectF(rect()), 7, 7);
        }
        QFont f = font();
        f.setWeight(selected ? QFont::Bold : QFont::Normal);
        painter.setPen(
            (selected ? WorkColor::dynamic(0x3C302A) : WorkColor::dynamic(0x82766C)).current());
        const QRect area = rect().adjusted(9, 0, -9, 0);
        const int indent = paintSymbol(painter, f, area);
        painter.setFont(f);
        painter.drawText(area.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("   ") + tab_.rawValue());
        if (focus_.isShown(this))
            paintWorkFocusRing(painter, rect(), 7);
    }
    void focusInEvent(QFocusEvent *event) override {
        focus_.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }
    // The frame checks the section it shows; a click only asks for it.
    void nextCheckState() override {}

private:
    // Draws the section's symbol at the leading edge of the area and answers its width. Some
    // symbols are missing from the text face: a face that has them draws them, and a circled
    // letter that no face here has is drawn as the letter in a ring.
    int paintSymbol(QPainter &painter, const QFont &font, const QRect &area) const {
        const QString symbol = tab_.symbol();
        const char32_t code = symbol.toUcs4().value(0);
        QList<QFont> faces{font};
        for (const char *family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}) {
            QFont candidate = font;
            candidate.setFamily(QString::fromLatin1(family));
            faces.append(candidate);
        }
        for (const QFont &face : faces) {
            if (QFontMetrics(face).inFontUcs4(code)) {
                painter.setFont(face);
                painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, symbol);
                return QFontMetrics(face).horizontalAdvance(symbol);
            }
        }
        const QFontMetrics metrics(font);
        const int side = metrics.height() - 2;
        const QRectF ring(area.left() + 0.5, area.center().y() - side / 2.0 + 0.5, side - 1,
                          side - 1);
        if (code >= 0x24B6 && code <= 0x24E9) {
            const QChar letter = code >= 0x24D0 ? QChar(char16_t(u'a' + (code - 0x24D0)))
                                                : QChar(char16_t(u'A' + (code - 0x24B6)));
            painter.save();
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
            QFont small = font;
            small.setPixelSize(std::max(6, side * 2 / 3));
            painter.setFont(small);
            painter.drawText(ring, Qt::AlignCenter, QString(letter));
            painter.restore();
        }
        return side;
    }

    WorkSettingsTab tab_;
    WorkFocusMark focus_;
};

class Sidebar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), WorkColor::sidebar.current());
    }
};

} // namespace

WorkSettingsFrame::WorkSettingsFrame(WorkSettingsTab tab,
                                     std::function<void(WorkSettingsTab)> select,
                                     std::function<void()> done, QWidget *parent)
    : QWidget(parent), tab_(tab), select_(std::move(select)), done_(std::move(done)),
      dark_(WorkColor::isDarkAppearance()) {
    setFixedSize(frameWidth, frameHeight);
    setAccessibleName(QStringLiteral("Settings"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());

    scroll_ = new QScrollArea;
    scroll_->setAccessibleName(QStringLiteral("Settings page"));
    WorkAccessibility::markRegion(scroll_);
    workShowKeyboardFocus(scroll_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    page_ = WorkLayout::column(page, 0, QMargins(33, 29, 33, 29));
    title_ = new WorkLabel(QString(), 20, QFont::DemiBold, WorkColor::ink);
    WorkAccessibility::markHeading(title_);
    subtitle_ = (new WorkLabel(QString(), 11, QFont::Normal, WorkColor::muted))->wrapping();
    page_->addWidget(title_);
    page_->addSpacing(6);
    page_->addWidget(subtitle_);
    page_->addSpacing(6);
    page_->addStretch(1);
    scroll_->setWidget(page);
    // The scroll area would paint the page in the window colour; the frame's surface shows.
    page->setAutoFillBackground(false);
    row->addWidget(scroll_, 1);
    applyScrollStyle();

    setTab(tab);
}

QWidget *WorkSettingsFrame::buildSidebar() {
    auto *sidebar = new Sidebar;
    sidebar->setFixedWidth(180);
    auto *column = WorkLayout::column(sidebar, 3, QMargins(12, 12, 12, 12));
    heading_ = new WorkLabel(QStringLiteral("Settings"), 13, QFont::Bold, WorkColor::ink);
    heading_->setContentsMargins(9, 14, 9, 14);
    WorkAccessibility::markHeading(heading_);
    column->addWidget(heading_);
    sections_ = new QVBoxLayout;
    sections_->setSpacing(3);
    for (const WorkSettingsTab t : WorkSettingsTab::allCases()) {
        auto *button = new SectionButton(t);
        connect(button, &QAbstractButton::clicked, this, [this, t] {
            // Choosing the shown section changes nothing.
            updateSidebar();
            if (t != tab_ && select_)
                select_(t);
        });
        sections_->addWidget(button);
    }
    column->addLayout(sections_);
    column->addStretch(1);
    auto *done = new WorkButton(QStringLiteral("Done"), WorkButtonStyle::Kind::plain);
    done->setAccessibleName(QStringLiteral("Done"));
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (done_)
            done_();
    });
    column->addWidget(done, 0, Qt::AlignLeft);
    return sidebar;
}

void WorkSettingsFrame::updateSidebar() {
    for (int i = 0; i < sections_->count(); ++i) {
        auto *button = static_cast<SectionButton *>(sections_->itemAt(i)->widget());
        button->setChecked(button->tab() == tab_);
        button->update();
    }
}

void WorkSettingsFrame::setTab(WorkSettingsTab tab) {
    tab_ = tab;
    title_->setFullText(tab.title());
    subtitle_->setFullText(tab.subtitle());
    updateSidebar();
}

void WorkSettingsFrame::setContent(QWidget *content, bool keepScroll) {
    const int position = scroll_->verticalScrollBar()->value();
    if (content_ != nullptr) {
        page_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    if (content_ != nullptr)
        page_->insertWidget(page_->count() - 1, content_);
    page_->activate();
    if (keepScroll)
        scroll_->verticalScrollBar()->setValue(position);
    else
        scroll_->verticalScrollBar()->setValue(0);
}

void WorkSettingsFrame::applyScrollStyle() {
    // A thin scroll bar in the Work line colour over the page's own background. The style is
    // the bar's alone: a style sheet over the page would take over its texts' colours.
    scroll_->verticalScrollBar()->setStyleSheet(
        LookScrollBars::thinVertical(WorkColor::line.current()));
}

void WorkSettingsFrame::changeEvent(QEvent *event) {
    // A new application palette reaches a window as an application palette change and the
    // views inside it as a palette change; the frame's texts take the new appearance's colours.
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::PaletteChange) {
        if (WorkColor::isDarkAppearance() != dark_) {
            dark_ = WorkColor::isDarkAppearance();
            heading_->setColor(WorkColor::ink);
            title_->setColor(WorkColor::ink);
            subtitle_->setColor(WorkColor::muted);
            applyScrollStyle();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void WorkSettingsFrame::keyPressEvent(QKeyEvent *event) {
    // Escape reaches the frame from wherever the keyboard is inside it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (done_)
            done_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WorkSettingsFrame::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), WorkColor::surface.current());
}

} // namespace overbrow
