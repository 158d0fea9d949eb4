/*
 * Shows a workspace's messages as a read-only column and starts the loads that fill it. The
 * section hands its workspace and refresh time to the loader when it is shown, or when its source
 * is set while visible, and the loader starts a model load if that pair is new. The model's
 * signals then lead to rebuild(), which replaces the notes and brings the keyed rows in line with
 * the model's state. A row's text widget reports its full height for the width it is given, so
 * that the scroll area around the conversation can do the scrolling.
 */
#include "Overbrow/Work/WorkConversation.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QHBoxLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>
#include <memory>

namespace overbrow {

namespace {

QWidget *note(const QString &text) {
    return (new WorkLabel(text, 12, QFont::Normal, WorkColor::muted))->wrapping();
}

// The square behind an author's glyph.
class AuthorTile : public QWidget {
public:
    AuthorTile(QString glyph, bool isAgent) : glyph_(std::move(glyph)), isAgent_(isAgent) {
        setFixedSize(25, 25);
        WorkAccessibility::markDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Both colours are resolved during the paint and not stored, so a repaint picks up
        // whatever current() gives by then.
        painter.setBrush(WorkColor::dynamic(isAgent_ ? 0xF0D0BB : 0xDBDDD5).current());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(WorkColor::dynamic(isAgent_ ? 0xA25137 : 0x59665A).current());
        painter.setFont(WorkFont::system(11, QFont::ExtraBold));
        painter.drawText(rect(), Qt::AlignCenter, glyph_);
    }

private:
    QString glyph_;
    bool isAgent_;
};

} // namespace

// ---- WorkMessageText

WorkMessageText::WorkMessageText(const QString &text, QWidget *parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFont(WorkFont::system(12, QFont::Normal));
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(0);
    // Message bodies are plain text, never markup.
    setPlainText(text);
    // Line spacing belongs to the text blocks, so it is merged once the text is in place.
    // Selecting the whole document makes it reach each paragraph, not just the one holding the
    // cursor.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    // The vertical Minimum policy makes the hinted height a floor: a layout may give the text more
    // room but should not squeeze it below its last line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyColor();
    // The array starts out as pairs of zeros, which would answer a width of 0 with a height of 0.
    // This call marks the slots as empty before a layout asks.
    forgetMeasures();
    connect(document(), &QTextDocument::contentsChanged, this, [this] { forgetMeasures(); });
}

bool WorkMessageText::hasHeightForWidth() const {
    return true;
}

int WorkMessageText::heightForWidth(int width) const {
    // A width measured since the last change of text or font is answered from the cache, without a
    // new layout of the text.
    for (const auto &[at, height] : measured_) {
        if (at == width)
            return height;
    }
    // Measured on a copy: the editor lays out its own document for its current width.
    if (!measure_) {
        // The copy is made at the first miss and then kept, so measuring another width costs a new
        // layout but not another clone.
        measure_.reset(document()->clone());
        measure_->setDefaultFont(font());
    }
    measure_->setTextWidth(width);
    // Rounded up, because a height of 40.2 cut to 40 would clip the last line; it becomes 41.
    const int height = qCeil(measure_->size().height());
    // The six slots are filled in turn. After slot 5 the index wraps to 0, so a seventh width
    // replaces the oldest one.
    measured_[nextMeasure_] = {width, height};
    nextMeasure_ = (nextMeasure_ + 1) % measured_.size();
    return height;
}

void WorkMessageText::forgetMeasures() {
    // The copy has to go together with the heights: it holds the old text and font, and would go
    // on giving outdated results. The width -1 marks an empty slot that no real width matches.
    measure_.reset();
    measured_.fill({-1, 0});
    nextMeasure_ = 0;
}

QSize WorkMessageText::sizeHint() const {
    // A narrow widget still asks for 200, with the height that goes with it: at a width of 120 the
    // hint is for 200, at 340 it is for 340.
    const int width = std::max(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

QSize WorkMessageText::minimumSizeHint() const {
    // The width of 0 lets a column become as narrow as it likes, while the height keeps the whole
    // text visible at the current width. The lower bound of 1 avoids measuring at a width of 0.
    return QSize(0, heightForWidth(std::max(width(), 1)));
}

void WorkMessageText::resizeEvent(QResizeEvent *event) {
    QTextEdit::resizeEvent(event);
    // Both size hints depend on the current width, so the parent layout has to ask for them again
    // after a resize.
    updateGeometry();
}

void WorkMessageText::wheelEvent(QWheelEvent *event) {
    // The text never scrolls itself; the conversation's scroll does.
    event->ignore();
}

void WorkMessageText::changeEvent(QEvent *event) {
    // The measuring copy took its default font from the widget, so a new font makes both the copy
    // and its heights outdated.
    if (event->type() == QEvent::FontChange)
        forgetMeasures();
    // A new application palette reaches the text as a change of its own palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColor();
    QTextEdit::changeEvent(event);
}

void WorkMessageText::applyColor() {
    QPalette p = palette();
    // setPalette() below raises another PaletteChange, which comes back here through
    // changeEvent(). Returning when the colours are already in place ends that loop. WA_SetPalette
    // is tested too, so that a palette which merely happens to match is still set explicitly on
    // this widget.
    if (p.color(QPalette::Text) == WorkColor::body.current() &&
        p.color(QPalette::Base) == Qt::transparent && testAttribute(Qt::WA_SetPalette))
        return;
    p.setColor(QPalette::Text, WorkColor::body.current());
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

// ---- WorkConversationLoader

WorkConversationLoader::WorkConversationLoader(WorkMessagesModel &model, QObject *parent)
    : QObject(parent), model_(model) {}

QString WorkConversationLoader::identity(const QString &workspaceID,
                                         const std::optional<QDateTime> &refreshedAt) {
    // A missing or invalid time counts as 0, so workspace "w1" without a refresh gives "w1|0", and
    // one refreshed at 1500 ms gives "w1|1.5". Seventeen digits keep times that differ by a
    // millisecond apart.
    const double seconds =
        (refreshedAt && refreshedAt->isValid()) ? refreshedAt->toMSecsSinceEpoch() / 1000.0 : 0.0;
    return workspaceID + QLatin1Char('|') + QString::number(seconds, 'g', 17);
}

void WorkConversationLoader::request(const QString &workspaceID,
                                     const std::optional<QDateTime> &refreshedAt) {
    const QString id = identity(workspaceID, refreshedAt);
    // The identity stays set after its load ends, even if the load failed, so a repeated request
    // does nothing until the identity changes or sectionGone() clears it.
    if (id == identity_)
        return;
    // A stop source cannot be reset once it has been stopped, so the next load needs a new one;
    // with the old one its token would be cancelled from the start. The identity is stored before
    // the load begins, so that a repeated request arriving during the load returns early.
    stop_.request_stop();
    stop_ = std::stop_source();
    identity_ = id;
    detach(model_.load(workspaceID, stop_.get_token()));
}

void WorkConversationLoader::sectionGone() {
    // An identity always contains the separator, so an empty one means that there is no load to
    // cancel.
    if (identity_.isEmpty())
        return;
    stop_.request_stop();
    stop_ = std::stop_source();
    identity_.clear();
}

// ---- WorkMessageRow

QString WorkMessageRow::tileGlyph(const QString &name, bool isAgent,
                                  const std::optional<QString> &glyph) {
    // A glyph that was passed in wins, even for an agent and even if it is empty. Otherwise an
    // agent gets the star and a person the first character of the name in upper case, "ana" giving
    // "A". An empty name gives an empty tile.
    if (glyph)
        return *glyph;
    if (isAgent)
        return QStringLiteral("✦");
    const QStringList characters = Text::graphemes(name);
    return characters.isEmpty() ? QString() : characters.first().toUpper();
}

bool WorkMessageRow::showsBrandMark(const QString &name, bool isAgent) {
    // The match is exact and case-sensitive, and a person with the same name still gets a letter
    // tile. In the constructor the mark also takes precedence over a glyph that was passed in.
    return isAgent && name == QLatin1String("Tarnwick");
}

WorkMessageRow::WorkMessageRow(const QString &name, bool isAgent, const QString &time,
                               const QString &text, const std::optional<QString> &glyph,
                               QWidget *extra, QWidget *parent)
    : QWidget(parent), name_(name) {
    // One message reads as its author and time; its text and links are elements of their own.
    setAccessibleName(name + QStringLiteral(", ") + time);
    WorkAccessibility::markCombined(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    row->setAlignment(Qt::AlignTop);
    if (showsBrandMark(name, isAgent))
        row->addWidget(new WorkBrandMark(25), 0, Qt::AlignTop);
    else
        row->addWidget(new AuthorTile(tileGlyph(name, isAgent, glyph), isAgent), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new WorkLabel(name, 11, QFont::Bold, WorkColor::ink));
    time_ = new WorkLabel(time, 10, QFont::Normal, WorkColor::faint);
    head->addWidget(time_);
    head->addStretch(1);
    column->addLayout(head);
    auto *body = new WorkMessageText(text);
    body->setObjectName(QStringLiteral("workMessageText"));
    // The text is read as the value of the message.
    body->setAccessibleName(QStringLiteral("Message"));
    column->addWidget(body);
    if (extra != nullptr)
        column->addWidget(extra);
    // The name, time, text and extra widgets get this row as their parent here, when their column
    // joins its layout. The stretch gives the column the width that the tile leaves.
    row->addLayout(column, 1);
}

void WorkMessageRow::setTime(const QString &time) {
    time_->setFullText(time);
    // The accessible name contains the time, so it has to change together with the label.
    setAccessibleName(name_ + QStringLiteral(", ") + time);
}

// ---- WorkConversationSection

WorkConversationSection::WorkConversationSection(WorkMessagesModel &model,
                                                 WorkConversationLoader &loader,
                                                 QString workspaceID,
                                                 std::optional<QDateTime> refreshedAt,
                                                 QWidget *parent)
    : QWidget(parent), model_(&model), loader_(loader), workspaceID_(std::move(workspaceID)),
      refreshedAt_(std::move(refreshedAt)) {
    auto *column = WorkLayout::column(this, 12);
    column->addWidget(new WorkSectionLabel(QStringLiteral("Conversation")));
    column->addWidget(new WorkLabel(QStringLiteral("Shared by the whole workspace."), 11,
                                    QFont::Normal, WorkColor::faint));
    auto *holder = new QWidget;
    auto *body = WorkLayout::column(holder, 12);
    notes_ = new QWidget;
    WorkLayout::column(notes_, 12);
    body->addWidget(notes_);
    // The run starts after the items already in the layout, so adding the notes first keeps them
    // above the messages.
    rows_ = std::make_unique<WorkKeyedRun>(body);
    column->addWidget(holder);
    connect(&model, &WorkMessagesModel::stateChanged, this, &WorkConversationSection::rebuild);
    connect(&model, &WorkMessagesModel::workspaceIDChanged, this,
            &WorkConversationSection::rebuild);
    // Shows the state the model already has, without waiting for a signal. Nothing is requested
    // here; that waits for showEvent().
    rebuild();
}

QString WorkConversationSection::countNote(const WorkMessagePage &page) {
    // The plural follows the total, not the number shown: 50 of 120 gives "Showing the latest 50
    // of 120 messages.", and a total of 1 ends in "message."
    return QStringLiteral("Showing the latest ") + QString::number(page.items.size()) +
           QStringLiteral(" of ") + QString::number(page.total) + QStringLiteral(" message") +
           (page.total == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
}

void WorkConversationSection::setSource(const QString &workspaceID,
                                        const std::optional<QDateTime> &refreshedAt) {
    // Compared before the member is overwritten. For another workspace the rebuild replaces the
    // old messages with the loading note at once, while a new refresh time alone leaves the rows
    // until the model reports a change. A hidden section puts off its request until it is shown.
    const bool otherWorkspace = workspaceID != workspaceID_;
    workspaceID_ = workspaceID;
    refreshedAt_ = refreshedAt;
    if (otherWorkspace)
        rebuild();
    if (isVisible())
        loader_.request(workspaceID_, refreshedAt_);
}

void WorkConversationSection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    loader_.request(workspaceID_, refreshedAt_);
}

namespace {

// What a message row shows apart from its time: a message whose id stays but whose text,
// author or references changed gets a row of its own.
QString rowKey(const WorkMessage &message) {
    QStringList parts{message.id, message.authorName(),
                      message.isHuman() ? QStringLiteral("h") : QStringLiteral("a"), message.text};
    if (message.references) {
        for (const auto &reference : *message.references)
            parts << workReferenceLabel(reference);
    }
    // The separator keeps neighbouring parts from running together: without it, id "1" with author
    // "2x" and id "12" with author "x" would give the same key.
    return parts.join(QChar(0x1F));
}

} // namespace

void WorkConversationSection::rebuild() {
    // The rows made here join the focus chain last; their place in it follows the layout.
    workScheduleFocusOrder(this);
    QLayout *notes = notes_->layout();
    while (QLayoutItem *item = notes->takeAt(0)) {
        if (item->widget() != nullptr) {
            // takeAt() hands over the layout item but leaves the widget alive, so each is disposed
            // of separately. The widget disappears at once but is deleted from the event loop, so
            // that a button is not destroyed while it is still delivering its own click.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const auto addNote = [&](QWidget *widget, Qt::Alignment alignment = {}) {
        static_cast<QVBoxLayout *>(notes)->addWidget(widget, 0, alignment);
    };
    // Stays empty unless the last branch below fills it, so in the other states syncRows() passes
    // no keys and thereby removes the rows.
    QList<WorkMessage> messages;
    const auto syncRows = [&] {
        // An empty but visible holder would still take up the column's spacing above the first
        // message.
        notes_->setVisible(notes->count() > 0);
        QStringList keys;
        for (const auto &message : messages)
            keys << rowKey(message);
        const QDateTime now = QDateTime::currentDateTime();
        // The callbacks borrow the local message list and time by reference, which works because
        // sync() calls them before it returns and keeps neither. A kept row needs just a new time,
        // since its key covers the rest.
        rows_->sync<WorkMessageRow>(
            keys,
            [&](int i) {
                const WorkMessage &message = messages[i];
                QWidget *extra = nullptr;
                if (message.references && !message.references->isEmpty()) {
                    extra = new QWidget;
                    auto *lines = WorkLayout::column(extra, 4);
                    for (const auto &reference : *message.references)
                        lines->addWidget(
                            (new WorkLabel(QStringLiteral("↗  ") + workReferenceLabel(reference),
                                           11, QFont::Normal, WorkColor::accentText))
                                ->wrapping());
                }
                return new WorkMessageRow(message.authorName(), !message.isHuman(),
                                          message.timeLabel(now), message.text, std::nullopt,
                                          extra);
            },
            [&](WorkMessageRow *row, int i) { row->setTime(messages[i].timeLabel(now)); });
    };
    if (!model_) {
        syncRows();
        return;
    }
    using K = WorkMessagesModel::State::Kind;
    const auto &state = model_->state();
    // The model may still hold another workspace's state. That counts as loading, so its messages
    // do not appear under this one.
    if (!model_->workspaceID() || *model_->workspaceID() != workspaceID_ ||
        state.kind == K::loading) {
        addNote(note(QStringLiteral("Loading messages…")));
    } else if (state.kind == K::empty) {
        addNote(note(QStringLiteral("No messages in this workspace yet.")));
    } else if (state.kind == K::failed) {
        addNote(note(QStringLiteral("Messages could not be read. ") + state.reason));
        auto *retry = new WorkButton(QStringLiteral("Try again"), WorkButtonStyle::Kind::plain);
        // The click comes after this function has returned, so the handler keeps its own copy of
        // the id and a guarded pointer to the model. It goes to the model directly because the
        // loader would ignore a request for an identity it has already served.
        QPointer<WorkMessagesModel> model = model_;
        const QString workspace = workspaceID_;
        connect(retry, &QAbstractButton::clicked, this, [model, workspace] {
            if (model)
                detach(model->load(workspace));
        });
        addNote(retry, Qt::AlignLeft);
    } else {
        const WorkMessagePage &page = state.page;
        if (page.olderExist)
            addNote(note(countNote(page)));
        messages = page.items;
    }
    syncRows();
}

} // namespace overbrow
