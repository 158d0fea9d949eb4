/*
 * Builds the details column beside a sample thread, again as a whole tree on each rebuild.
 * buildContent() chooses one of three fillers from the item's id and the shared handoff flag, and
 * each filler stacks a status pill, section labels and cards. Cards that lead somewhere are made
 * by button() and report through read_ or open_; this class opens no sheet itself. It watches the
 * same WorkUI signal as the conversation, which keeps both columns in the same phase.
 */
#include "Overbrow/Work/Sample/WorkSampleDetails.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"

#include <QVBoxLayout>

namespace overbrow {

namespace {

// Both lists are filled during static initialisation, so reword() runs once for them and its
// result is reused by later rebuilds.
const QStringList genericContext{QStringLiteral("▱  tarnwick-desktop"),
                                 DesktopWords::reword(u"◉  Local Mac")};
const QStringList researchContext{QStringLiteral("▱  tarnwick-desktop"),
                                  DesktopWords::reword(u"◉  Local Mac"),
                                  QStringLiteral("✦  Research agent")};

// The 14 pixels come on top of the column's own spacing of 8, so a new section stands further from
// what precedes it than the rows within a section do from each other.
void addSection(QVBoxLayout *column, const QString &text) {
    column->addSpacing(14);
    column->addWidget(new WorkSectionLabel(text));
}

// Without the left alignment the layout would stretch the pill across the whole column.
void addPill(QVBoxLayout *column, const QString &text, WorkTone tone) {
    auto *pill = new WorkPill(text, tone);
    pill->setObjectName(QStringLiteral("workSampleDetailsPill"));
    column->addWidget(pill, 0, Qt::AlignLeft);
}

} // namespace

// The item is kept as a copy, so a later change to its status elsewhere does not reach this view;
// the handoff flag is read afresh from ui_ at each build. The members must be set before
// rebuildNow(), which calls buildContent() at once.
WorkSampleDetails::WorkSampleDetails(WorkItem item, WorkUI &ui,
                                     std::function<void(WorkReading)> read,
                                     std::function<void(WorkSheet)> open, QWidget *parent)
    : WorkSampleView(parent), item_(std::move(item)), ui_(ui), read_(std::move(read)),
      open_(std::move(open)) {
    setObjectName(QStringLiteral("workSampleDetails"));
    connect(&ui_, &WorkUI::sampleHandoffChanged, this, [this] { rebuildLater(); });
    rebuildNow();
}

// The card serves as the face of a WorkFaceButton, which lets mouse events pass through to the
// button. The accessible name joins both texts, as in "▤  Research brief, Updated 9:34 AM"; an
// empty subtitle leaves the title alone, without a trailing comma.
QAbstractButton *WorkSampleDetails::button(const QString &title, const QString &subtitle,
                                           std::function<void()> run) {
    auto *b =
        new WorkFaceButton(new WorkDetailCard(title, subtitle),
                           subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
    // The button is also the connection's context object, so the stored callback goes away with it
    // when a rebuild discards the old content.
    QObject::connect(b, &QAbstractButton::clicked, b, [run = std::move(run)] {
        if (run)
            run();
    });
    return b;
}

QWidget *WorkSampleDetails::lines(const QStringList &lines) {
    auto *list = new QWidget;
    auto *column = WorkLayout::column(list, 9);
    for (const auto &line : lines)
        column->addWidget(WorkSamplePieces::wrapped(line, 11, QFont::Normal, WorkColor::muted));
    return list;
}

QWidget *WorkSampleDetails::buildContent() {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 8);
    // Any id other than "restore" ends here, whatever the handoff flag says.
    if (item_.id != QLatin1String("restore"))
        addGeneric(column);
    else if (ui_.sampleHandoff())
        addHandoff(column);
    else
        addResearch(column);
    return content;
}

// The one filler that uses the item's own status: the same text gives the pill its words and,
// through WorkToneRule, its tone. The other two set both by hand.
void WorkSampleDetails::addGeneric(QVBoxLayout *column) {
    addPill(column, item_.statusText, WorkToneRule::of(item_.statusText));
    addSection(column, QStringLiteral("Context"));
    column->addWidget(lines(genericContext));
}

// The figures here repeat those of the conversation's last card, 12 tests and 1 follow-up, and
// have to be changed together with them.
void WorkSampleDetails::addHandoff(QVBoxLayout *column) {
    addPill(column, QStringLiteral("Ready to review"), WorkTone::green);
    addSection(column, QStringLiteral("The path here"));
    column->addWidget(
        new WorkDetailCard(QStringLiteral("✓  Research"), QStringLiteral("2 approaches explored")));
    column->addWidget(
        new WorkDetailCard(QStringLiteral("✓  Plan agreed"), QStringLiteral("3 reviewable tasks")));
    // The one step of the path that can be clicked; the two finished ones above it are plain
    // cards.
    column->addWidget(button(QStringLiteral("◉  Restore history"),
                             QStringLiteral("Ready for your review"), [this] {
                                 if (open_)
                                     open_(WorkSheet::review);
                             }));
    addSection(column, QStringLiteral("Evidence"));
    auto *evidence = new QWidget;
    auto *list = WorkLayout::column(evidence, 9);
    list->addWidget(
        new WorkLabel(QStringLiteral("✓  12 tests passed"), 11, QFont::Normal, WorkColor::muted));
    list->addWidget(WorkSamplePieces::textButton(
        QStringLiteral("↗  View changes"), 11, QFont::Normal, WorkColor::muted,
        [this] { ui_.sampleOnly(QStringLiteral("there are no changes to open.")); }));
    list->addWidget(
        new WorkLabel(QStringLiteral("◇  1 follow-up task"), 11, QFont::Normal, WorkColor::muted));
    column->addWidget(evidence);
}

// The time on the brief's card, 9:34 AM, is that of the message that delivers the brief in the
// conversation.
void WorkSampleDetails::addResearch(QVBoxLayout *column) {
    addPill(column, QStringLiteral("Needs your input"), WorkTone::green);
    addSection(column, QStringLiteral("Goal"));
    column->addWidget(new WorkDetailCard(
        QStringLiteral("Make returning to agent work feel seamless and honest."), QString()));
    addSection(column, QStringLiteral("In this thread"));
    column->addWidget(
        button(QStringLiteral("▤  Research brief"), QStringLiteral("Updated 9:34 AM"), [this] {
            if (read_)
                read_(WorkReading::brief);
        }));
    // Asks for the decide dialog directly, without going through the brief and its footer button.
    column->addWidget(
        button(QStringLiteral("◇  2 approaches"), QStringLiteral("One decision open"), [this] {
            if (open_)
                open_(WorkSheet::decide);
        }));
    addSection(column, QStringLiteral("Context"));
    column->addWidget(lines(researchContext));
}

} // namespace overbrow
