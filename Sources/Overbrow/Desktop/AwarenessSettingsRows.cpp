/*
 * Three settings rows, each of which shows a stored choice and writes a new one back as soon as
 * the user makes it. A row keeps its own copy of the value, read or passed in when it is built,
 * and draws its control from that copy. A choice updates the copy and the control first and the
 * stored setting after that. The interval row also calls back to its owner once the value is
 * stored, and takes its menu from a preset list that grows by one entry when the stored number
 * isn't a preset.
 */
#include "Overbrow/Desktop/AwarenessSettingsRows.h"

#include "Overbrow/Awareness/AwarenessCheckSetting.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/SegmentButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {

// The segmented picker's track, its label hidden: a reader meets it by the row's title.
class SegmentTrack : public QWidget {
public:
    // Takes the width it is offered up to 260 and keeps a fixed height. It only paints the
    // background; the row lays the segments out on top of it.
    explicit SegmentTrack(const QString &name) {
        setAccessibleName(name);
        setMaximumWidth(260);
        setFixedHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        SegmentButton::paintTrack(painter, QRectF(rect()));
    }
};

// The shared vertical margins of 8 give the rows in the settings list the same rhythm, with no
// inset at the sides.
QVBoxLayout *rowColumn(QWidget *owner, int spacing) {
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(spacing);
    return column;
}

LookLabel *rowTitle(const QString &text) {
    return DesktopPieces::line(text, 14, QFont::DemiBold, Look::textPrimary());
}

LookLabel *rowNote(const QString &text) {
    return DesktopPieces::wrapped(text, 12, QFont::Normal, Look::textSecondary());
}

} // namespace

// ----- AwarenessCheckChoices

const std::vector<AwarenessCheckChoices::Choice> &AwarenessCheckChoices::presets() {
    // Built on the first call and shared afterwards, so the returned reference stays valid. Zero
    // minutes stands for off.
    static const std::vector<Choice> presets{
        {QStringLiteral("Off"), 0},       {QStringLiteral("1 minute"), 1},
        {QStringLiteral("5 minutes"), 5}, {QStringLiteral("15 minutes"), 15},
        {QStringLiteral("1 hour"), 60},
    };
    return presets;
}

// A preset has its own words, so 60 reads "1 hour"; other numbers are spelled out, so 7 reads "7
// minutes".
QString AwarenessCheckChoices::label(int minutes) {
    for (const Choice &choice : presets())
        if (choice.minutes == minutes)
            return choice.label;
    return QString::number(minutes) + QStringLiteral(" minutes");
}

// Makes sure that the stored value can be shown as selected. A stored 5 gives the five presets, a
// stored 7 gives six entries with "7 minutes" last. The presets are copied, so the shared list
// doesn't change.
std::vector<AwarenessCheckChoices::Choice> AwarenessCheckChoices::options(int stored) {
    std::vector<Choice> options = presets();
    if (std::ranges::none_of(options, [&](const Choice &c) { return c.minutes == stored; }))
        options.push_back({label(stored), stored});
    return options;
}

// ----- AwarenessPresentationRow

AwarenessPresentationRow::AwarenessPresentationRow(AwarenessPresentationSetting setting,
                                                   QWidget *parent)
    : QWidget(parent), setting_(std::move(setting)), selection_(setting_.current()) {
    QVBoxLayout *column = rowColumn(this, 6);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(rowTitle(AwarenessPresentationCopy::title), 0, Qt::AlignVCenter);
    line->addSpacing(12);
    line->addStretch(1);
    auto *track = new SegmentTrack(AwarenessPresentationCopy::title);
    auto *segments = new QHBoxLayout(track);
    segments->setContentsMargins(SegmentButton::inset, 0, SegmentButton::inset, 0);
    segments->setSpacing(0);
    // Segments are appended in the order of allCases, and segment() later finds them by enum
    // value. The two orders must therefore agree.
    for (AwarenessPresentation p : AwarenessPresentations::allCases) {
        auto *segment = new SegmentButton(AwarenessPresentations::label(p));
        segment->setObjectName(QStringLiteral("presentation:") +
                               AwarenessPresentations::rawValue(p));
        connect(segment, &QAbstractButton::clicked, this, [this, p] { choose(p); });
        segments->addWidget(segment);
        segments_ << segment;
    }
    line->addWidget(track, 1, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(rowNote(AwarenessPresentationCopy::helper));
    overrideNote_ = DesktopPieces::wrapped(AwarenessPresentationCopy::envNote, 12, QFont::Normal,
                                           Look::waitFill());
    // Checked once, when the row is built; the note doesn't follow a later change.
    if (!setting_.isEnvOverridden())
        overrideNote_->hide();
    column->addWidget(overrideNote_);
    showSelection();
}

// Uses the enum's numeric value as the index, without a range check.
QAbstractButton *AwarenessPresentationRow::segment(AwarenessPresentation presentation) const {
    return segments_[qsizetype(static_cast<int>(presentation))];
}

// The control shows the new choice before the setting is written.
void AwarenessPresentationRow::choose(AwarenessPresentation presentation) {
    selection_ = presentation;
    showSelection();
    setting_.choose(presentation);
}

// Sets each segment explicitly, which leaves exactly one checked, even after a click on the
// segment that was already selected.
void AwarenessPresentationRow::showSelection() {
    for (AwarenessPresentation p : AwarenessPresentations::allCases)
        segment(p)->setChecked(p == selection_);
}

// ----- AwarenessCheckIntervalRow

AwarenessCheckIntervalRow::AwarenessCheckIntervalRow(UserDefaults &defaults,
                                                     std::function<void()> apply, QWidget *parent)
    : QWidget(parent), defaults_(defaults), apply_(std::move(apply)),
      minutes_(AwarenessCheckSetting(defaults).minutes()) {
    QVBoxLayout *column = rowColumn(this, 6);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(rowTitle(QStringLiteral("Check for changes")), 0, Qt::AlignVCenter);
    line->addSpacing(12);
    line->addStretch(1);
    // The menu's label is hidden: a reader meets it by the row's title.
    picker_ = new MenuPicker(QStringLiteral("Check for changes"), QString());
    picker_->setFont(Look::sans(12));
    // The picker hands back the text given in showOptions, the minutes in decimal, so "15" becomes
    // 15 again.
    connect(picker_, &MenuPicker::picked, this,
            [this](const QString &value) { choose(value.toInt()); });
    line->addWidget(picker_, 0, Qt::AlignVCenter);
    column->addLayout(line);
    column->addWidget(rowNote(QStringLiteral(
        "While the view is closed, re-read the ledger on this interval. Off by default. The "
        "badge stays the last count until the next check.")));
    showOptions();
}

// Rebuilds the menu around minutes_, which options() guarantees to be among the entries.
void AwarenessCheckIntervalRow::showOptions() {
    QList<MenuPicker::Option> options;
    for (const auto &choice : AwarenessCheckChoices::options(minutes_))
        options << MenuPicker::Option{choice.label, QString::number(choice.minutes)};
    picker_->setOptions(options, QString::number(minutes_));
}

// Rebuilding the menu drops a custom entry once it is left: going from 7 to 5 removes "7 minutes".
void AwarenessCheckIntervalRow::choose(int minutes) {
    minutes_ = minutes;
    showOptions();
    AwarenessCheckSetting(defaults_).setMinutes(minutes);
    // Runs after the value is stored, so a callback that reads the setting finds the new one. An
    // empty callback is allowed.
    if (apply_)
        apply_();
}

// ----- AwarenessPrivacyToggleRow

AwarenessPrivacyToggleRow::AwarenessPrivacyToggleRow(UserDefaults &defaults, bool hide,
                                                     QWidget *parent)
    : QWidget(parent), defaults_(defaults), hide_(hide) {
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    auto *label = new QVBoxLayout;
    label->setSpacing(2);
    label->addWidget(rowTitle(QStringLiteral("Hide details on screen shares")));
    label->addWidget(rowNote(QStringLiteral("Rows show only kind, severity and age; commands "
                                            "are hidden. Counts stay visible. Hidden from most "
                                            "screen captures.")));
    line->addLayout(label, 1);
    switch_ = new SwitchButton(QStringLiteral("Hide details on screen shares"));
    // The starting state comes from the caller and isn't read from the defaults here.
    switch_->setChecked(hide_);
    connect(switch_, &SwitchButton::requested, this, &AwarenessPrivacyToggleRow::setHidesDetails);
    line->addWidget(switch_, 0, Qt::AlignTop);
}

// Handles the switch's request and can also be called directly; setting the switch here keeps it
// in step with hide_ either way.
void AwarenessPrivacyToggleRow::setHidesDetails(bool hide) {
    hide_ = hide;
    switch_->setChecked(hide);
    AwarenessSettings(defaults_).setHideDetails(hide);
}

} // namespace overbrow
