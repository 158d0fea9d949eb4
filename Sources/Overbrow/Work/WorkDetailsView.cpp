/*
 * Shows the state of one piece of work in a side column, together with counts and names from its
 * workspace. The constructor builds the widgets once, and sync() then writes the current texts
 * into them and hides the sections that have no data. For a sample UI the constructor makes just
 * the title and a keyed run, and sync() fills that run from a factory among the window's services.
 * Whether that run exists is how sync() tells the two modes apart, so the live widgets may be
 * touched only after that check.
 */
#include "Overbrow/Work/WorkDetailsView.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QVBoxLayout>

namespace overbrow {

namespace {

QString plural(qsizetype n, const QString &noun) {
    // Only an "s" is added, so the noun has to form a regular plural: 1 gives "1 finding", 0 gives
    // "0 findings".
    return QString::number(n) + QLatin1Char(' ') + noun +
           (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

WorkDetailsView::WorkDetailsView(WorkWindowParts &parts, QWidget *parent)
    : QWidget(parent), parts_(parts) {
    auto *column = WorkLayout::column(this, 8, QMargins(17, 36, 17, 22));
    column->setAlignment(Qt::AlignTop);
    auto *title = new WorkLabel(QStringLiteral("Work details"), 12, QFont::Bold, WorkColor::ink);
    WorkAccessibility::markHeading(title);
    column->addWidget(title);
    column->addSpacing(8);
    if (parts_.ui.isSample()) {
        // The early return leaves the pointers to the live widgets null. The run inserts its
        // widget at its own place in the column, so the sample ends up above the stretch added
        // after it.
        sample_ = std::make_unique<WorkKeyedRun>(column);
        column->addStretch(1);
        return;
    }
    pill_ = new WorkPill(QString(), WorkTone::neutral);
    column->addWidget(pill_, 0, Qt::AlignLeft);

    goal_ = section(column, QStringLiteral("Goal"));
    goalCard_ = new WorkDetailCard(QString(), QString());
    goal_->layout()->addWidget(goalCard_);

    workspace_ = section(column, QStringLiteral("In this workspace"));
    findings_ = new WorkDetailCard(QString(), QString());
    decisions_ = new WorkDetailCard(QString(), QString());
    sources_ = new WorkDetailCard(QString(), QString());
    for (QWidget *card : {findings_, decisions_, sources_})
        workspace_->layout()->addWidget(card);

    people_ = section(column, QStringLiteral("People and agents"));
    auto *lines = new QWidget;
    participants_ = std::make_unique<WorkKeyedRun>(WorkLayout::column(lines, 9));
    people_->layout()->addWidget(lines);

    updated_ = new WorkLabel(QString(), 10, QFont::Normal, WorkColor::faint);
    updated_->setContentsMargins(0, 14, 0, 0);
    column->addWidget(updated_);
    column->addStretch(1);
}

QWidget *WorkDetailsView::section(QVBoxLayout *column, const QString &title) {
    // Sections keep a wider distance from what is above them than their own lines do.
    auto *holder = new QWidget;
    auto *layout = WorkLayout::column(holder, 8, QMargins(0, 14, 0, 0));
    layout->addWidget(new WorkSectionLabel(title));
    column->addWidget(holder);
    // Returning the holder lets the caller add cards through its layout and later hide the title
    // and cards as one.
    return holder;
}

void WorkDetailsView::sync(const WorkItem &item) {
    if (sample_) {
        const auto &make = parts_.services.makeSampleDetails;
        // The item's id is the only key, so a sample is kept until another id arrives, and the
        // empty update leaves it as it was built.
        sample_->sync(
            {item.id},
            [&](int) -> QWidget * {
                QWidget *sample = nullptr;
                if (make) {
                    // The sheet callback can run long after this call, so it holds a copy of the
                    // id and not a reference to the item. The subject is set before the sheet, so
                    // it is already in place when the sheet changes.
                    WorkUI *ui = &parts_.ui;
                    const QString id = item.id;
                    sample = make(
                        item, [this](WorkReading reading) { parts_.read(reading); },
                        [ui, id](WorkSheet sheet) {
                            ui->setSubjectID(id);
                            ui->setSheet(sheet);
                        });
                }
                if (sample == nullptr) {
                    // The run puts whatever it gets into the layout, so it needs a real widget
                    // even when there is no sample; a hidden one takes no room.
                    sample = new QWidget;
                    sample->hide();
                }
                return sample;
            },
            [](QWidget *, int) {});
        return;
    }
    // The status comes from the item and not from the store's context, so it is updated even when
    // there is no context.
    pill_->setText(item.statusText, WorkToneRule::of(item.statusText));
    const auto &context = parts_.store.context();
    goal_->setVisible(context && context->goal);
    workspace_->setVisible(context.has_value());
    people_->setVisible(context.has_value());
    const auto updated = WorkCopy::updated(parts_.store.lastUpdated());
    updated_->setVisible(context && updated);
    // The sections are already hidden by now, so the old texts left in them are not seen.
    if (!context)
        return;
    if (context->goal)
        goalCard_->setTexts(context->goal->title, QString());
    findings_->setTexts(plural(context->findings.size(), QStringLiteral("finding")), QString());
    const qsizetype proposed = context->proposedDecisions.size();
    // With 2 proposed and 3 accepted decisions the card reads "5 decisions" and "2 proposed".
    decisions_->setTexts(
        plural(proposed + context->acceptedDecisions.size(), QStringLiteral("decision")),
        QString::number(proposed) + QStringLiteral(" proposed"));
    sources_->setTexts(plural(context->artifacts.size(), QStringLiteral("source")), QString());

    QStringList lines;
    for (const auto &participant : context->participants)
        lines << participant.name + QStringLiteral(" · ") + participant.role;
    const bool none = lines.isEmpty();
    if (none)
        lines << QStringLiteral("No participants returned.");
    QStringList keys;
    // Keys are positions, so a label is reused for whoever now stands at its place, and going from
    // three people to two removes the last label. The placeholder has a key of its own because its
    // label does not wrap and so cannot be reused for a participant.
    for (int i = 0; i < lines.size(); ++i)
        keys << (none ? QStringLiteral("none") : QString::number(i));
    participants_->sync<WorkLabel>(
        keys,
        [&](int i) {
            auto *label = new WorkLabel(lines[i], 11, QFont::Normal, WorkColor::muted);
            return none ? label : label->wrapping();
        },
        [&](WorkLabel *label, int i) { label->setFullText(lines[i]); });
    if (updated)
        updated_->setFullText(*updated);
}

} // namespace overbrow
