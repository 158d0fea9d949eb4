/*
 * Watches the clipboard and holds the running history, leaving the rules for entries and the file
 * format to ClipboardHistory. A reading travels from the pasteboard through readSample() and
 * note() into setItems(), which signals. start() joins the saved entries with the current
 * clipboard and writes the result back, while enablePolling() repeats the reading on a timer until
 * pause(). The last reading is cached by change count, and the paused flag decides whether a
 * reading is recorded at all.
 */
#include "Overbrow/Stores/ClipboardHistoryStore.h"

#include "Overbrow/Foundation/UnreadableFile.h"
#include "Overbrow/Platform/PasteboardReader.h"
#include "Overbrow/Stores/ShelfStore.h"

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace overbrow {

namespace {

class DesktopPasteboard : public ClipboardHistoryStore::Pasteboard {
public:
    QStringList typeNames() const override { return PasteboardReader::shared().formats(); }
    QByteArray data(const QString &format) const override {
        return PasteboardReader::shared().data(format);
    }
    std::optional<QString> plainText() const override {
        return PasteboardReader::shared().plainText();
    }
    qint64 changeCount() const override { return PasteboardReader::shared().changeCount(); }
    bool ready() const override { return PasteboardReader::shared().formatsRead(); }
};

} // namespace

const QString &ClipboardHistoryStore::concealedType() {
    static const QString type = QStringLiteral("org.nspasteboard.ConcealedType");
    return type;
}

const QString &ClipboardHistoryStore::transientType() {
    static const QString type = QStringLiteral("org.nspasteboard.TransientType");
    return type;
}

const QString &ClipboardHistoryStore::passwordManagerHintType() {
    static const QString type = QStringLiteral("x-kde-passwordManagerHint");
    return type;
}

ClipboardHistoryStore::ClipboardHistoryStore(std::optional<QString> directory,
                                             std::shared_ptr<Pasteboard> pasteboard,
                                             QObject *parent)
    : QObject(parent), directory_(directory ? *directory : ClipboardHistory::defaultDirectory()),
      pasteboard_(pasteboard ? std::move(pasteboard) : std::make_shared<DesktopPasteboard>()) {}

ClipboardHistoryStore::~ClipboardHistoryStore() = default;

ClipboardHistoryStore &ClipboardHistoryStore::shared() {
    // Never deleted, so no destructor of this store runs during static teardown at exit.
    static ClipboardHistoryStore *store = new ClipboardHistoryStore;
    return *store;
}

void ClipboardHistoryStore::setPaused(bool paused) {
    if (paused_ == paused)
        return;
    paused_ = paused;
    emit pausedChanged();
}

bool ClipboardHistoryStore::isPolling() const {
    return pollTimer_ != nullptr && pollTimer_->isActive();
}

// The text of a concealed or transient copy is not even requested. The hint format counts only
// when its trimmed data is exactly "secret"; its mere presence does not conceal.
ClipboardSample ClipboardHistoryStore::readSample() const {
    const QStringList types = pasteboard_->typeNames();
    ClipboardSample sample;
    // A password manager's mark conceals its copy as the declared marker does.
    sample.concealed = types.contains(concealedType()) ||
                       (types.contains(passwordManagerHintType()) &&
                        pasteboard_->data(passwordManagerHintType()).trimmed() == "secret");
    sample.transient = types.contains(transientType());
    if (!sample.concealed && !sample.transient)
        sample.text = pasteboard_->plainText();
    sample.changeCount = pasteboard_->changeCount();
    return sample;
}

void ClipboardHistoryStore::note(const ClipboardSample &sample) {
    setItems(ClipboardHistory::note(sample, items_, paused_, QDateTime::currentDateTimeUtc()));
}

void ClipboardHistoryStore::readPasteboard() {
    // The formats and the text are read once per change of the clipboard, never once per
    // tick; a reading of the same change gives the same items.
    if (!lastReading_ || lastReading_->changeCount != pasteboard_->changeCount()) {
        // Returning without touching lastReading_ lets the next tick try this change again.
        if (!pasteboard_->ready())
            return;
        lastReading_ = readSample();
    }
    // Runs for a cached reading too, because start() may just have replaced the list with the
    // file's entries, which lack it.
    note(*lastReading_);
}

void ClipboardHistoryStore::setItems(QList<ClipboardItem> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

// True means the path is free for a new file; false tells start() to leave the disk alone.
bool ClipboardHistoryStore::setFileAside() {
    const std::filesystem::path file(ClipboardHistory::fileURL(directory_).toStdString());
    UnreadableFile unreadable;
    unreadable.found();
    return unreadable.clearTheWay(file, std::chrono::system_clock::now()).has_value();
}

void ClipboardHistoryStore::start() {
    setPaused(false);
    // In a refused location the history works from memory: nothing is loaded, set aside or saved.
    if (ShelfStore::isICloudSuspicious(directory_)) {
        readPasteboard();
        return;
    }
    bool mayWrite = true;
    // Loading must precede the reading, since setItems() replaces the whole list and would discard
    // a fresh entry. A file that failed to load is moved away before the save below may write.
    if (auto loaded = ClipboardHistory::load(directory_))
        setItems(std::move(*loaded));
    else
        mayWrite = setFileAside();
    readPasteboard();
    // A failed save is ignored on purpose of the cast; the entries stay available in memory.
    if (mayWrite)
        static_cast<void>(ClipboardHistory::save(items_, directory_));
}

void ClipboardHistoryStore::enablePolling() {
    setPaused(false);
    pollingEnabled_ = true;
    // Dropping the old timer first means a second call leaves one poll running, not two. The
    // reading that follows spares the wait for the first tick.
    stopPoll();
    readPasteboard();
    // A child of the store: the poll ends with it, and a tick never outlives it.
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(pollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        if (pollingEnabled_ && !paused_)
            readPasteboard();
    });
    pollTimer_->start();
}

void ClipboardHistoryStore::stopPoll() {
    delete pollTimer_;
    // Cleared so that isPolling() and a repeated stopPoll() do not touch a deleted timer.
    pollTimer_ = nullptr;
}

// The entries stay. On resuming, the clipboard's current contents are read at once, so a copy made
// during the pause is noted if it is still there.
void ClipboardHistoryStore::pause() {
    setPaused(true);
    pollingEnabled_ = false;
    stopPoll();
}

} // namespace overbrow
