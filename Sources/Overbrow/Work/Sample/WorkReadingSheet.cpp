/*
 * Fills a fixed-width sheet with one of two built-in texts. The constructor asks the static
 * content() for the title, sections and optional footer of the requested reading, then lays them
 * out from top to bottom: header, divider, sections and, where there is one, a footer button. The
 * widget keeps no reading state afterwards, just two callbacks. The close button and Escape run
 * the first and the footer button runs the second, so hiding or deleting the sheet is left to
 * whoever supplied them.
 */
#include "Overbrow/Work/Sample/WorkReadingSheet.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Work/Sample/WorkSamplePieces.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace overbrow {

// Static and without side effects, so the texts can be read without building a sheet. Phrases that
// mention the Mac go through DesktopWords::reword instead of being plain literals; a new sentence
// naming the platform belongs there too.
WorkReadingSheet::Content WorkReadingSheet::content(WorkReading reading) {
    switch (reading) {
    case WorkReading::brief:
        return {QStringLiteral("Session continuity: research brief"),
                {{QStringLiteral("Approach 1 · Keep the agent independent"),
                  QStringLiteral("Reconnect if it is still running. More reliable continuity, "
                                 "with extra lifecycle work.")},
                 {QStringLiteral("Approach 2 · Restore the conversation first"),
                  QStringLiteral("Start simpler. Running work may need to be restarted.")},
                 {QStringLiteral("When the connection drops"),
                  QStringLiteral("Tarnwick can’t reach the agent. It may still be running; we’ll "
                                 "check again when the connection returns.")},
                 {DesktopWords::reword(u"When the Mac sleeps"),
                  QStringLiteral("A local agent pauses. The thread can be restored on wake, then "
                                 "checked for a reachable session. Remote execution would behave "
                                 "differently.")}},
                QStringLiteral("Choose a direction  →")};
    // This reading ends in nullopt where the brief has a button text, and that alone decides that
    // its sheet gets no footer.
    case WorkReading::taskContext:
        return {
            QStringLiteral("Context for task 01"),
            {{QStringLiteral("Goal"),
              QStringLiteral("Make returning to agent work feel seamless and honest.")},
             {QStringLiteral("Task"),
              QStringLiteral("Persist the conversation and reopen it after an app restart. "
                             "Includes an interrupted-state fallback.")},
             {QStringLiteral("Not included"),
              QStringLiteral("Reconnecting to a running agent follows separately.")},
             {QStringLiteral("From the thread"),
              DesktopWords::reword(u"Session continuity: research brief  ·  tarnwick-desktop  ·  "
                                   "Local Mac")}},
            std::nullopt};
    }
    // Reached when the value matches none of the cases. The result is an empty title, no sections
    // and no footer, which the constructor turns into a sheet with just its header and first
    // divider.
    return {};
}

WorkReadingSheet::WorkReadingSheet(WorkReading reading, std::function<void()> close,
                                   std::function<void()> decide, QWidget *parent)
    : QWidget(parent), close_(std::move(close)), decide_(std::move(decide)) {
    using namespace WorkSamplePieces;
    const Content shown = content(reading);
    setObjectName(QStringLiteral("workReadingSheet"));
    setFixedWidth(sheetWidth);
    setAccessibleName(shown.title);
    // Shared by the close button and the Escape shortcut so that both take the same path. The test
    // matters because calling an empty std::function throws std::bad_function_call.
    const auto runClose = [this] {
        if (close_)
            close_();
    };

    auto *column = WorkLayout::column(this, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 22, 16);
    header->setSpacing(10);
    header->addWidget(new WorkBrandMark(30));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = new WorkLabel(shown.title, 14, QFont::Bold, WorkColor::ink);
    title->setObjectName(QStringLiteral("workReadingTitle"));
    titles->addWidget(title);
    titles->addWidget(new WorkLabel(QStringLiteral("Restore agent sessions  ·  Sample"), 11,
                                    QFont::Normal, WorkColor::faint));
    // The stretch factor of 1 gives the titles the spare width, which keeps the close button at
    // the right edge however short the title is.
    header->addLayout(titles, 1);
    auto *closeButton = new WorkSymbolButton(QStringLiteral("xmark"), 12, WorkColor::muted);
    closeButton->setObjectName(QStringLiteral("workReadingClose"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    connect(closeButton, &QAbstractButton::clicked, this, runClose);
    header->addWidget(closeButton);
    column->addLayout(header);
    // Escape is the close button's shortcut: it ends the sheet the same way, wherever the focus
    // is inside it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The default context is the whole window, where Escape would also fire while the focus is in
    // a widget outside this sheet.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, runClose);

    column->addWidget(divider());

    auto *sections = new QVBoxLayout;
    sections->setContentsMargins(22, 22, 22, 22);
    sections->setSpacing(14);
    for (const auto &section : shown.sections) {
        auto *one = new QVBoxLayout;
        one->setSpacing(4);
        one->addWidget(wrapped(section.heading, 12, QFont::Bold, WorkColor::ink));
        // The text of each section gets the same object name, so a lookup by that name finds
        // several labels: four for the brief. findChild returns just one of them; use findChildren
        // to reach them all.
        auto *text = wrapped(section.text, 12, QFont::Normal, WorkColor::body)->selectable();
        text->setObjectName(QStringLiteral("workReadingText"));
        one->addWidget(text);
        sections->addLayout(one);
    }
    column->addLayout(sections);

    // The divider belongs to the footer and is added with it, so a reading without a footer does
    // not end in a stray line.
    if (shown.footer) {
        column->addWidget(divider());
        auto *footer = new QHBoxLayout;
        footer->setContentsMargins(22, 13, 22, 13);
        footer->addStretch(1);
        // The button does not call close_ itself. Closing the sheet before the decision is asked
        // for is up to the decide callback.
        auto *choose = button(*shown.footer, WorkButtonStyle::Kind::primary, [this] {
            if (decide_)
                decide_();
        });
        choose->setObjectName(QStringLiteral("workReadingDecide"));
        footer->addWidget(choose);
        column->addLayout(footer);
    }
}

QSize WorkReadingSheet::sizeHint() const {
    // The width is fixed, so the height can be worked out for exactly that width. This relies on
    // wrapped() giving its labels a height-for-width policy; without it the hint would not follow
    // the number of lines the texts need.
    return QSize(sheetWidth, heightForWidth(sheetWidth));
}

// The colour is looked up at each paint, so a change between light and dark needs a repaint and no
// rebuilding.
void WorkReadingSheet::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

} // namespace overbrow
