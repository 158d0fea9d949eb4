/*
 * Builds the message column of the demonstration thread from fixed texts. The base class calls
 * buildContent() for a complete new widget tree whenever the view must change, and that method
 * picks an empty state, the research phase or the handoff phase from the item's id and the handoff
 * flag in WorkUI. Nothing is patched in place: a link changes the shared flag, the flag's signal
 * schedules a rebuild, and the next tree shows the other phase. Readings leave through the read_
 * callback, and links with nothing behind them call WorkUI::sampleOnly.
 */
#include "Overbrow/Work/Sample/WorkSampleConversation.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkUI.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using namespace WorkSamplePieces;

const QString you = QStringLiteral("You");
const QString agent = QStringLiteral("Tarnwick");
const QString yourGlyph = QStringLiteral("S");

// The two helpers fix the sender's name and side for a message. The user's rows carry a glyph, the
// agent's pass none and may take an extra widget, such as a card.
QWidget *mine(const QString &time, const QString &text) {
    return new WorkMessageRow(you, false, time, text, yourGlyph);
}

QWidget *theirs(const QString &time, const QString &text, QWidget *extra = nullptr) {
    return new WorkMessageRow(agent, true, time, text, std::nullopt, extra);
}

} // namespace

// The first build happens here and not in the base constructor, because a virtual call made there
// would not reach this class's buildContent(). It must also come last, since buildContent() reads
// itemID_ and ui_. The WorkUI is held by reference and has to outlive this view.
WorkSampleConversation::WorkSampleConversation(QString itemID, WorkUI &ui,
                                               std::function<void(WorkReading)> read,
                                               QWidget *parent)
    : WorkSampleView(parent), itemID_(std::move(itemID)), ui_(ui), read_(std::move(read)) {
    setObjectName(QStringLiteral("workSampleConversation"));
    // The change can come from a click on a link inside the content about to be replaced, so the
    // rebuild waits for the next turn of the event loop. Several changes before then lead to a
    // single rebuild.
    connect(&ui_, &WorkUI::sampleHandoffChanged, this, [this] { rebuildLater(); });
    rebuildNow();
}

// An empty callback makes the reading links do nothing instead of throwing.
void WorkSampleConversation::read(WorkReading reading) const {
    if (read_)
        read_(reading);
}

// Returns a widget without a parent; the base class puts it in its layout and disposes of the
// previous one. Widgets must not be kept in members across builds, because they go with the old
// tree.
QWidget *WorkSampleConversation::buildContent() {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 17);
    // The id is tested before the handoff flag, so the flag has no effect on other items.
    if (itemID_ != QLatin1String("restore")) {
        column->addWidget(new WorkBlank(QStringLiteral("✦"),
                                        QStringLiteral("No sample conversation"),
                                        QStringLiteral("Open “Restore agent sessions” to see the "
                                                       "full thread.")));
        return content;
    }
    // Read once, so that the date line and the messages below it show the same phase: 10:02 AM
    // with the handoff messages, 9:18 AM with the research ones. Each date line repeats the time
    // of the first message in its phase.
    const bool handoff = ui_.sampleHandoff();
    auto *date = new WorkLabel(handoff ? QStringLiteral("TODAY, 10:02 AM")
                                       : QStringLiteral("TODAY, 9:18 AM"),
                               10, QFont::Normal, WorkColor::faint);
    date->setAlignment(Qt::AlignCenter);
    date->setObjectName(QStringLiteral("workSampleDateLine"));
    column->addWidget(date);
    if (handoff)
        addHandoff(column);
    else
        addResearch(column);
    return content;
}

void WorkSampleConversation::addResearch(QVBoxLayout *column) {
    column->addWidget(mine(QStringLiteral("9:18 AM"),
                           QStringLiteral("Research how we should restore agent sessions after the "
                                          "app restarts. What are our options?")));
    // Made before the message because the card takes it as its row of links. One link is enough,
    // so it is passed directly without a container.
    auto *readBrief = textButton(QStringLiteral("Read the brief  →"), 11, QFont::Bold,
                                 WorkColor::accentText, [this] { read(WorkReading::brief); });
    column->addWidget(theirs(
        QStringLiteral("9:34 AM"),
        QStringLiteral("I found two practical approaches. The main difference is whether the agent "
                       "runs independently of the app."),
        card(QStringLiteral("↗  Session continuity: research brief"),
             QStringLiteral(
                 "Two approaches, their tradeoffs, and what happens when a connection drops."),
             readBrief)));
    column->addWidget(mine(
        QStringLiteral("9:39 AM"),
        QStringLiteral("I like the second approach. What happens if the laptop goes to sleep?")));
    column->addWidget(
        theirs(QStringLiteral("9:40 AM"),
               DesktopWords::reword(
                   u"A local agent pauses when the Mac sleeps. We can restore the thread on "
                   "wake, then check whether the session is still reachable. Remote execution "
                   "would have different behavior.")));

    // This step stands in the column by itself, not in a message row. The equal stretches on both
    // sides of the row keep it centred.
    auto *next = new QWidget;
    next->setObjectName(QStringLiteral("workSampleNextStep"));
    auto *row = new QHBoxLayout(next);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(
        new WorkLabel(QStringLiteral("Later today"), 10, QFont::Normal, WorkColor::faint));
    // The click does nothing but set the shared flag. This view changes when sampleHandoffChanged
    // arrives, and the details column listens to the same signal, so the two move on together.
    row->addWidget(textButton(QStringLiteral("Review handoff  →"), 11, QFont::Bold,
                              WorkColor::accentText, [this] { ui_.setSampleHandoff(true); }));
    row->addStretch(1);
    column->addWidget(next);
}

// The counterpart of addResearch(). It replaces the earlier messages and does not append to them,
// so the research exchange is no longer in the column once the flag is on.
void WorkSampleConversation::addHandoff(QVBoxLayout *column) {
    column->addWidget(
        mine(QStringLiteral("10:02 AM"), QStringLiteral("Break the plan into changes we can review "
                                                        "independently.")));
    column->addWidget(theirs(QStringLiteral("10:03 AM"),
                             QStringLiteral("I’d start by restoring the conversation and its "
                                            "context. Reconnecting to a running agent can follow "
                                            "separately."),
                             taskCard()));
    column->addWidget(mine(QStringLiteral("10:08 AM"),
                           QStringLiteral("Looks good. Send the first task to Codex.")));

    // Two links need a container of their own, since card() takes a single widget. The trailing
    // stretch keeps them together at the left.
    auto *links = new QWidget;
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(
        textButton(QStringLiteral("Open diff ↗"), 11, QFont::Bold, WorkColor::accentText,
                   [this] { ui_.sampleOnly(QStringLiteral("there is no diff to open.")); }));
    row->addWidget(textButton(
        QStringLiteral("View test results →"), 11, QFont::Bold, WorkColor::accentText,
        [this] { ui_.sampleOnly(QStringLiteral("there are no test results to open.")); }));
    row->addStretch(1);
    column->addWidget(theirs(
        QStringLiteral("10:24 AM"),
        QStringLiteral("The thread now restores after reopening the app. Persistence tests passed. "
                       "Reconnecting to a live agent is not included yet."),
        card(QStringLiteral("✓  Ready to review"),
             QStringLiteral("3 files changed  ·  12 tests passed  ·  1 follow-up"), links)));
}

// Built separately from card() because its last row holds real buttons, one of them primary, and
// its frame has a name of its own and wider padding: 13 against 12.
QWidget *WorkSampleConversation::taskCard() {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 8);
    column->addWidget(wrapped(QStringLiteral("01   Restore work thread history"), 12, QFont::Bold,
                              WorkColor::ink));
    column->addWidget(wrapped(QStringLiteral("Persist the conversation and reopen it after an app "
                                             "restart. Includes an interrupted-state fallback."),
                              11, QFont::Normal, WorkColor::muted));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // Unlike the similar link of the research phase, this button leaves the handoff flag alone and
    // just shows a notice.
    row->addWidget(
        button(QStringLiteral("Review handoff →"), WorkButtonStyle::Kind::primary,
               [this] { ui_.sampleOnly(QStringLiteral("no task was handed to an agent.")); }));
    row->addWidget(button(QStringLiteral("View context"), WorkButtonStyle::Kind::plain,
                          [this] { read(WorkReading::taskContext); }));
    row->addStretch(1);
    column->addLayout(row);
    // The qualifier is needed: inside this class a plain card would find the member of that name,
    // which takes a title, a text and links, and hides the one from WorkSamplePieces.
    auto *frame = WorkSamplePieces::card(content, 10, QMargins(13, 13, 13, 13));
    frame->setObjectName(QStringLiteral("workSampleTaskCard"));
    frame->setAccessibleName(QStringLiteral("Restore work thread history"));
    WorkAccessibility::markCombined(frame);
    return frame;
}

QWidget *WorkSampleConversation::card(const QString &title, const QString &text, QWidget *links) {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 6);
    column->addWidget(wrapped(title, 12, QFont::Bold, WorkColor::ink));
    column->addWidget(wrapped(text, 11, QFont::Normal, WorkColor::muted));
    column->addWidget(links);
    // Read as one card by its title and text; its links stay controls of their own.
    auto *frame = WorkSamplePieces::card(content, 9, QMargins(12, 12, 12, 12));
    // The name is joined from both texts, for example "✓  Ready to review, 3 files changed  ·  12
    // tests passed  ·  1 follow-up", so a change to either text changes what is announced.
    frame->setAccessibleName(title + QStringLiteral(", ") + text);
    WorkAccessibility::markCombined(frame);
    return frame;
}

} // namespace overbrow
