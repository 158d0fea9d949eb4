/*
 * Builds a sidebar of section rows once and swaps a single pane beside it. A click on a row calls
 * setSelection(), which restyles the rows, rewrites the heading, discards the old pane and has
 * makePane() build the next one. The constructor fills in the first section itself, from the same
 * helpers. The panes work on the stores the page was given, and a pane's own widget state is lost
 * when another section is chosen.
 */
#include "Overbrow/Desktop/SettingsPageView.h"

#include "Overbrow/Assistant/AssistantServices.h"
#include "Overbrow/Assistant/AssistantSettingsPane.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Desktop/AwarenessSettingsRows.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/OnboardingPresenter.h"
#include "Overbrow/Desktop/SettingsPaneRowView.h"
#include "Overbrow/Desktop/ThisMacPane.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Used both when the rows are built and when the selection moves, so a row looks the same
// whichever way it became selected.
DesktopRowButton::Style rowStyle(bool selected) {
    DesktopRowButton::Style style;
    style.titleFont = Look::sans(13, selected ? QFont::DemiBold : QFont::Normal);
    style.titleColor = selected ? Look::textPrimary() : Look::textSecondary();
    style.paddingH = 8;
    style.paddingV = 5;
    style.selected = selected;
    return style;
}

// A vertical scroll area on the page colour holding a column with the given spacing and
// padding.
QVBoxLayout *scrolledColumn(QBoxLayout *into, int spacing, int padding,
                            QScrollArea **area = nullptr) {
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width. With the horizontal bar off, content wider than
    // that would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    LookScrollBars::onPanel(scroll);
    auto *body = new QWidget;
    // The scroll area, its viewport and the body each have a background of their own. The palette
    // colour alone paints nothing on a plain widget; auto-fill is what makes it show.
    for (QWidget *w : {static_cast<QWidget *>(scroll), scroll->viewport(), body}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, TarnwickSurfaces::page());
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    // Keeps a short column packed at the top instead of spread over the height of the viewport.
    column->setAlignment(Qt::AlignTop);
    // The body gets its layout before it is handed over: QScrollArea does not show a widget whose
    // layout is added afterwards.
    scroll->setWidget(body);
    into->addWidget(scroll, 1);
    if (area)
        *area = scroll;
    return column;
}

// Clears the style's default margins, which would otherwise indent the nested columns a second
// time.
QVBoxLayout *bare(QWidget *owner, int spacing = 0) {
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

QString SettingsPageView::sectionAccessibleName(SettingsSection section) {
    return QStringLiteral("Settings section ") + SettingsSections::title(section);
}

SettingsPageView::SettingsPageView(const DesktopStores &stores,
                                   std::function<void()> presentOnboarding, QWidget *parent)
    : QWidget(parent), stores_(stores), presentOnboarding_(std::move(presentOnboarding)) {
    setAccessibleName(QStringLiteral("Settings"));
    // An empty function would throw when the button called it, so it is replaced here. The shared
    // presenter is looked up on the click, not now.
    if (!presentOnboarding_)
        presentOnboarding_ = [] { OnboardingPresenter::shared().present(); };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *sidebar = new QWidget;
    sidebar->setFixedWidth(sidebarWidth);
    auto *sidebarLayout = bare(sidebar);
    QVBoxLayout *groups = scrolledColumn(sidebarLayout, 16, 16);
    for (SettingsSectionGroup group : SettingsSectionGroups::allCases) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        LookLabel *header = DesktopPieces::caption(SettingsSectionGroups::id(group).toUpper());
        // This bottom margin of 4 adds to the block's spacing of 4, so the caption stands 8 above
        // its first row while the rows stay 4 apart.
        header->setContentsMargins(0, 0, 0, 4);
        block->addWidget(header);
        for (SettingsSection section : SettingsSectionGroups::sections(group)) {
            // selection_ still has its initial value, This Mac, so that row is built already
            // selected.
            auto *sectionRow = new DesktopRowButton(SettingsSections::title(section),
                                                    rowStyle(section == selection_));
            sectionRow->setAccessibleName(sectionAccessibleName(section));
            sectionRow->setObjectName(QStringLiteral("section:") + SettingsSections::id(section));
            connect(sectionRow, &QAbstractButton::clicked, this,
                    [this, section] { setSelection(section); });
            // sectionRow() uses the enum value as an index into this list, so the groups must
            // yield the sections in enum order: the fourth row appended has to be the section with
            // value 3.
            rows_ << sectionRow;
            block->addWidget(sectionRow);
        }
        groups->addLayout(block);
    }
    row->addWidget(sidebar);
    row->addWidget(DesktopPieces::verticalDivider());

    auto *paneHost = new QWidget;
    auto *paneLayout = bare(paneHost);
    paneColumn_ = scrolledColumn(paneLayout, 16, 16);
    // A box of its own keeps title and subtitle 4 apart, while the column puts 16 between them and
    // the pane.
    auto *headingBox = new QWidget;
    auto *heading = bare(headingBox, 4);
    title_ = DesktopPieces::line({}, 20, QFont::Bold, Look::textPrimary());
    subtitle_ = DesktopPieces::wrapped({}, 13, QFont::Normal, Look::textSecondary());
    heading->addWidget(title_);
    heading->addWidget(subtitle_);
    paneColumn_->addWidget(headingBox);
    row->addWidget(paneHost, 1);

    // No restyling is needed here, as the rows were built for this same selection.
    selection_ = SettingsSection::thisMac;
    title_->setText(SettingsSections::title(selection_));
    subtitle_->setText(SettingsSections::subtitle(selection_));
    pane_ = makePane(selection_);
    paneColumn_->addWidget(pane_);
}

// Works only once the sidebar is complete, and only for a section whose value is below the number
// of rows.
DesktopRowButton *SettingsPageView::sectionRow(SettingsSection section) const {
    return rows_[qsizetype(static_cast<int>(section))];
}

void SettingsPageView::setSelection(SettingsSection section) {
    // Choosing the shown section again keeps its pane and whatever state that holds. pane_ is a
    // QPointer and turns null if the pane is destroyed elsewhere, in which case the same section
    // is built again.
    if (section == selection_ && pane_)
        return;
    selection_ = section;
    restyleRows();
    title_->setText(SettingsSections::title(section));
    subtitle_->setText(SettingsSections::subtitle(section));
    if (pane_) {
        // deleteLater() waits for the event loop, so for a moment both panes are in the column.
        // Hiding the old one makes the layout give it no room meanwhile.
        pane_->hide();
        pane_->deleteLater();
    }
    pane_ = makePane(section);
    paneColumn_->addWidget(pane_);
}

// Going from This Mac to Privacy touches just those two rows; the others already match the
// selection and are skipped.
void SettingsPageView::restyleRows() {
    for (SettingsSection section : SettingsSections::allCases) {
        DesktopRowButton *row = sectionRow(section);
        if (row->isSelected() != (section == selection_))
            row->setStyle(rowStyle(section == selection_));
    }
}

// The pane comes back without a parent and gets one when the caller adds it to paneColumn_. A
// section with no case of its own falls through to its catalogue rows.
QWidget *SettingsPageView::makePane(SettingsSection section) {
    switch (section) {
    case SettingsSection::thisMac:
        return new ThisMacPane(stores_);
    case SettingsSection::assistant:
        return new AssistantSettingsPane(stores_.assistant());
    case SettingsSection::privacy:
        return privacyPane();
    case SettingsSection::setup:
        return setupPane();
    default:
        return catalogPane(section);
    }
}

// A section with no catalogue rows still gets its reference line.
QWidget *SettingsPageView::catalogPane(SettingsSection section) {
    auto *pane = new QWidget;
    QVBoxLayout *column = bare(pane);
    for (const SettingsPaneRow &row : SettingsPaneCatalog::rows(section))
        column->addWidget(new SettingsPaneRowView(row));
    LookLabel *reference = new LookLabel(QStringLiteral("docs/desktop-app-spec.md ") +
                                             SettingsSections::specAnchor(section),
                                         Look::mono(11), Look::textTertiary());
    reference->setObjectName(QStringLiteral("reference-line"));
    reference->setContentsMargins(0, 12, 0, 0);
    column->addWidget(reference);
    return pane;
}

QWidget *SettingsPageView::privacyPane() {
    auto *pane = new QWidget;
    QVBoxLayout *column = bare(pane);
    // Starts from the live setting and redirects two fields, so that this row uses the same
    // defaults and hub as the page.
    AwarenessPresentationSetting setting = AwarenessPresentationSetting::live();
    setting.defaults = &stores_.defaults;
    setting.center = &stores_.hub;
    column->addWidget(new AwarenessPresentationRow(std::move(setting)));
    column->addWidget(DesktopPieces::divider());
    column->addWidget(new AwarenessCheckIntervalRow(stores_.defaults, stores_.applyCheckSetting));
    column->addWidget(DesktopPieces::divider());
    // The stored choice is read as the pane is built, so returning to Privacy starts the toggle
    // from the value current then.
    column->addWidget(new AwarenessPrivacyToggleRow(
        stores_.defaults, AwarenessSettings(stores_.defaults).hideDetails()));
    column->addWidget(DesktopPieces::divider());
    for (const SettingsPaneRow &row : SettingsPaneCatalog::rows(SettingsSection::privacy))
        column->addWidget(new SettingsPaneRowView(row));
    return pane;
}

QWidget *SettingsPageView::setupPane() {
    auto *pane = new QWidget;
    QVBoxLayout *column = bare(pane);
    for (const SettingsPaneRow &row : SettingsPaneCatalog::rows(SettingsSection::setup))
        column->addWidget(new SettingsPaneRowView(row));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    // The button holds its own copy of the callback instead of reaching back into the page; the
    // constructor made sure that it is not empty.
    const std::function<void()> present = presentOnboarding_;
    buttons->addWidget(new LookPrimaryButton(QStringLiteral("Run onboarding again"),
                                             QStringLiteral("sparkles"), [present] { present(); }));
    // Takes up the spare width, so the button keeps its natural size at the left.
    buttons->addStretch(1);
    column->addLayout(buttons);
    return pane;
}

} // namespace overbrow
