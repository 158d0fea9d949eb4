#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkMessagesModel.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QDateTime>
#include <QPointer>
#include <QTextEdit>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

class QVBoxLayout;

namespace overbrow {

// Starts the conversation's loads: one per identity (workspace and last refresh), so that a
// redraw of the section does not load again; a new identity cancels the load before it.
class WorkConversationLoader : public QObject {
    Q_OBJECT
public:
    explicit WorkConversationLoader(WorkMessagesModel &model, QObject *parent = nullptr);

    static QString identity(const QString &workspaceID,
                            const std::optional<QDateTime> &refreshedAt);
    // Loads unless a load for this identity is already under way or done.
    void request(const QString &workspaceID, const std::optional<QDateTime> &refreshedAt);
    // The section left the screen: its load is cancelled and the next showing loads again.
    void sectionGone();
    const QString &currentIdentity() const { return identity_; }

private:
    WorkMessagesModel &model_;
    QString identity_;
    std::stop_source stop_;
};

// The body of a message: plain text that wraps to its full height, with a little extra space
// between lines, and that the user can select and copy.
class WorkMessageText : public QTextEdit {
    Q_OBJECT
public:
    explicit WorkMessageText(const QString &text, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    void forgetMeasures();

    // A copy of the document laid out at the widths asked, and the last heights it gave:
    // layouts ask the same few widths again and again while a window settles.
    mutable std::unique_ptr<QTextDocument> measure_;
    mutable std::array<std::pair<int, int>, 6> measured_{};
    mutable std::size_t nextMeasure_ = 0;
};

// One message of a conversation: the author tile, name, time, text and any extra lines.
class WorkMessageRow : public QWidget {
    Q_OBJECT
public:
    WorkMessageRow(const QString &name, bool isAgent, const QString &time, const QString &text,
                   const std::optional<QString> &glyph = std::nullopt, QWidget *extra = nullptr,
                   QWidget *parent = nullptr);

    // The glyph of a tile that is not the brand mark.
    static QString tileGlyph(const QString &name, bool isAgent,
                             const std::optional<QString> &glyph);
    static bool showsBrandMark(const QString &name, bool isAgent);

    // The time label follows the clock (a message of yesterday loses "today's" form).
    void setTime(const QString &time);

private:
    QString name_;
    WorkLabel *time_;
};

// The read-only workspace conversation: heading, state notes and message rows.
class WorkConversationSection : public QWidget {
    Q_OBJECT
public:
    WorkConversationSection(WorkMessagesModel &model, WorkConversationLoader &loader,
                            QString workspaceID, std::optional<QDateTime> refreshedAt,
                            QWidget *parent = nullptr);

    // Shows another workspace's conversation, or the same one after another refresh: a shown
    // section asks for its messages again.
    void setSource(const QString &workspaceID, const std::optional<QDateTime> &refreshedAt);

    static QString countNote(const WorkMessagePage &page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<WorkMessagesModel> model_;
    WorkConversationLoader &loader_;
    QString workspaceID_;
    std::optional<QDateTime> refreshedAt_;
    QWidget *notes_ = nullptr;
    // One row per message, kept while the message stays as it was, so that a reader's place,
    // focus and selection in the conversation survive a reload that brings new messages.
    std::unique_ptr<WorkKeyedRun> rows_;
};

} // namespace overbrow
