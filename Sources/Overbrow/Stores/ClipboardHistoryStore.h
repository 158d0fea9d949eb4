#pragma once

// The clipboard history: it reads the desktop's clipboard, passes each reading through the
// history's rules and publishes the list and a pause flag. It starts paused; once polling is
// enabled it looks at the clipboard every 2 seconds, and reads it only when it changed (an
// unchanged clipboard's last reading is noted again). Contents that a password manager marks
// secret, and contents that declare themselves concealed or transient, are never read. Only
// `start()` touches the items file: it loads it, reads the clipboard once and saves.

#include "Overbrow/Stores/ClipboardHistory.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTimer;

namespace overbrow {

class ClipboardHistoryStore : public QObject {
    Q_OBJECT
public:
    // What the store reads of the clipboard; the desktop's unless a test gives its own.
    class Pasteboard {
    public:
        virtual ~Pasteboard() = default;
        // The formats of the current contents, as the clipboard names them.
        virtual QStringList typeNames() const = 0;
        // The bytes of one format (empty when it is not offered).
        virtual QByteArray data(const QString &format) const = 0;
        // The plain text; none when the contents hold no text.
        virtual std::optional<QString> plainText() const = 0;
        virtual qint64 changeCount() const = 0;
        // Whether the formats of the current contents are known; until they are, nothing is
        // read (the formats decide whether the text may be).
        virtual bool ready() const { return true; }
    };

    // Contents that declare either of these formats are not read.
    static const QString &concealedType();
    static const QString &transientType();
    // The format in which a password manager marks its copies; "secret" conceals them.
    static const QString &passwordManagerHintType();
    static constexpr int pollIntervalMs = 2000;

    // Over the folder (the application folder's "clipboard" without one) and the pasteboard
    // (the desktop's without one).
    explicit ClipboardHistoryStore(std::optional<QString> directory = std::nullopt,
                                   std::shared_ptr<Pasteboard> pasteboard = nullptr,
                                   QObject *parent = nullptr);
    ~ClipboardHistoryStore() override;

    // The one history of the application, made on first use (main thread).
    static ClipboardHistoryStore &shared();

    // Oldest first, newest last.
    const QList<ClipboardItem> &items() const { return items_; }
    bool paused() const { return paused_; }
    // While paused, readings add nothing and the poll's ticks read nothing.
    void setPaused(bool paused);
    const QString &directory() const { return directory_; }
    bool pollingEnabled() const { return pollingEnabled_; }
    // Whether the poll's timer runs (also while paused).
    bool isPolling() const;

    // One reading of the clipboard as it is now: its text only when nothing conceals it.
    ClipboardSample readSample() const;
    // Takes the reading into the history; `items` is published after every reading, also
    // when it did not change.
    void note(const ClipboardSample &sample);
    // Unpauses, loads the items file, reads the clipboard once and saves. A file that cannot
    // be loaded is moved aside first as "items.json.corrupt-<UTC time>", so that the save does
    // not destroy it; when it cannot be moved, or is a link, nothing is saved. In a
    // cloud-synced folder only the reading happens.
    void start();
    // Unpauses, reads the clipboard at once and (re)starts the 2-second poll.
    void enablePolling();
    // Pauses and stops the poll.
    void pause();

signals:
    // After every reading, and after `start()` loaded the file.
    void itemsChanged();
    void pausedChanged();

private:
    void readPasteboard();
    void setItems(QList<ClipboardItem> items);
    bool setFileAside();
    void stopPoll();

    QList<ClipboardItem> items_;
    bool paused_ = true;
    QString directory_;
    std::shared_ptr<Pasteboard> pasteboard_;
    QTimer *pollTimer_ = nullptr;
    bool pollingEnabled_ = false;
    std::optional<ClipboardSample> lastReading_;
};

} // namespace overbrow
