/*
 * Keeps follow-up prompts in memory and in a JSON file, and offers them as replies to stopping
 * agent sessions. Each change copies the list, publishes the new one to both the member list and
 * the locked store, then writes the file. The provider installed by attach works from the store
 * alone and marks the chosen id as in flight until a sent or unsent report releases it. A sent
 * report also moves the entry to sent and appends a receipt carrying the prompt's digest.
 */
#include "Overbrow/Intake/PromptQueue.h"

#include "Overbrow/Intake/ApprovalReceipt.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Intake/IntakeSeams.h"
#include "Overbrow/Intake/ReceiptFile.h"
#include "Overbrow/Platform/FileReads.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace overbrow {

namespace {

// Limits how much of a cancelled prompt the cap message quotes.
constexpr std::size_t capPromptCharacters = 40;

// A missing member and one that is not a string both give nullopt, so fromJSON rejects either with
// one check.
std::optional<std::string> stringMember(const tarnwick::JSONValue &object, std::string_view key) {
    const tarnwick::JSONValue *member = object[key];
    if (!member || !member->stringValue())
        return std::nullopt;
    return *member->stringValue();
}

// A present member that is not null; a member of the wrong type is a fault for the caller.
const tarnwick::JSONValue *presentMember(const tarnwick::JSONValue &object, std::string_view key) {
    const tarnwick::JSONValue *member = object[key];
    return member && !member->isNull() ? member : nullptr;
}

// The whole file, or the reason it could not be read. The queue is written privately, so a
// link at its name is not followed, and only a regular file is read.
std::optional<std::string> readWholeFile(const std::filesystem::path &file, std::string &out) {
    // The result reads the other way round from most optionals here: nullopt means success with
    // out filled, and a text is the reason for failure, with out left untouched.
    auto bytes = FileReads::readWhole(file, FileReads::Links::refuse);
    if (!bytes)
        return FileReads::reason(bytes.error(), FileReads::Links::refuse);
    out = std::move(*bytes);
    return std::nullopt;
}

} // namespace

std::string PromptQueueEntry::stateText(State state) {
    switch (state) {
    case State::pending:
        return "pending";
    case State::sent:
        return "sent";
    case State::cancelled:
        return "cancelled";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new state lacks its text.
    return "pending";
}

std::optional<PromptQueueEntry::State> PromptQueueEntry::stateFromText(std::string_view text) {
    // An exact, case-sensitive match of the words stateText writes. A new state needs its word in
    // both places, or load rejects the file that holds it.
    if (text == "pending")
        return State::pending;
    if (text == "sent")
        return State::sent;
    if (text == "cancelled")
        return State::cancelled;
    return std::nullopt;
}

tarnwick::JSONValue PromptQueueEntry::json() const {
    tarnwick::JSONObject object;
    object.set("id", uuidText(id));
    object.set("agent", agent);
    // Absent optionals are left out rather than written as null; fromJSON accepts both forms.
    if (session)
        object.set("session", session->json());
    object.set("prompt", prompt);
    object.set("queuedAt", receiptTimeText(queuedAt));
    object.set("state", stateText(state));
    if (sentAt)
        object.set("sentAt", receiptTimeText(*sentAt));
    return object;
}

std::optional<PromptQueueEntry> PromptQueueEntry::fromJSON(const tarnwick::JSONValue &value) {
    if (!value.objectValue())
        return std::nullopt;
    const auto idText = stringMember(value, "id");
    const auto agent = stringMember(value, "agent");
    const auto prompt = stringMember(value, "prompt");
    const auto queuedAtText = stringMember(value, "queuedAt");
    const auto stateValue = stringMember(value, "state");
    if (!idText || !agent || !prompt || !queuedAtText || !stateValue)
        return std::nullopt;
    PromptQueueEntry entry;
    const auto id = parseUUIDText(*idText);
    const auto queuedAt = parseReceiptTime(*queuedAtText);
    const auto state = stateFromText(*stateValue);
    if (!id || !queuedAt || !state)
        return std::nullopt;
    entry.id = *id;
    entry.agent = *agent;
    entry.prompt = *prompt;
    entry.queuedAt = *queuedAt;
    entry.state = *state;
    // A session that is present but malformed rejects the entry. Dropping just the pin would turn
    // it into a follow-up for any session of the agent.
    if (const tarnwick::JSONValue *session = presentMember(value, "session")) {
        entry.session = SessionKey::fromJSON(*session);
        if (!entry.session)
            return std::nullopt;
    }
    if (const tarnwick::JSONValue *sentAt = presentMember(value, "sentAt")) {
        const std::string *text = sentAt->stringValue();
        // A member that is not a string and a time that does not parse both end as nullopt here,
        // so one check rejects them.
        entry.sentAt = text ? parseReceiptTime(*text) : std::nullopt;
        if (!entry.sentAt)
            return std::nullopt;
    }
    return entry;
}

tarnwick::JSONValue StopReplyReceipt::json() const {
    return tarnwick::JSONValue::object({{"timestamp", timestamp},
                                        {"kind", kind},
                                        {"agent", agent},
                                        {"promptDigest", promptDigest},
                                        {"id", id}});
}

std::string PromptQueue::defaultDirectory(const std::optional<std::string> &home) {
    return IntakePaths::applicationFolder(home).string();
}

// A folder that is not given falls back to the application folder for the queue file and to the
// ledger folder for receipts. Loading happens before anyone can connect to the signals, so a new
// owner has to read entries() and lastError() once itself.
PromptQueue::PromptQueue(std::optional<std::string> persistenceDirectory,
                         std::optional<std::string> ledgerDirectory, QObject *parent)
    : QObject(parent), fileURL_(std::filesystem::path(persistenceDirectory ? *persistenceDirectory
                                                                           : defaultDirectory()) /
                                persistenceFileName),
      ledgerURL_(std::filesystem::path(ledgerDirectory ? *ledgerDirectory
                                                       : IntakePaths::ledgerFolder().string()) /
                 "queues.jsonl") {
    load();
}

PromptQueue::~PromptQueue() = default;

PromptQueue &PromptQueue::shared() {
    // Made on the first call and never deleted, so it is not torn down with the other statics at
    // exit. Attaching inside the initialiser means callers do not get the queue before its
    // provider is installed.
    static PromptQueue *queue = [] {
        auto *made = new PromptQueue();
        made->attach(IntakeSeams::notchFeed()().sink());
        return made;
    }();
    return *queue;
}

void PromptQueue::load() {
    std::error_code looked;
    const auto status = std::filesystem::symlink_status(fileURL_, looked);
    // A missing file is the normal first start and leaves an empty list without an error. This is
    // tested before the error code because the library may set that code for a missing file too. A
    // dangling link is not "missing" here, as the link itself is looked at.
    if (status.type() == std::filesystem::file_type::not_found)
        return;
    std::optional<std::string> failure;
    std::vector<Entry> loaded;
    std::string contents;
    if (looked) {
        // The path could not be looked at (a loop of links, a name too long): whether a file
        // is there is unknown, and it cannot be read either way.
        failure = "the file could not be read: " + errnoText(looked.value());
    } else if (const auto readError = readWholeFile(fileURL_, contents)) {
        failure = "the file could not be read: " + *readError;
    } else if (auto parsed = tarnwick::JSONValue::parseBytes(contents); !parsed) {
        failure = parsed.error().description();
    } else if (!parsed->arrayValue()) {
        failure = "the file does not hold a JSON array";
    } else {
        std::size_t index = 0;
        for (const tarnwick::JSONValue &item : *parsed->arrayValue()) {
            auto entry = Entry::fromJSON(item);
            if (!entry) {
                // One bad entry fails the whole file, and the entries read so far are discarded
                // with it. The index counts from 0, so a bad third item is reported as "entry 2".
                failure = "entry " + std::to_string(index) + " is not a valid follow-up";
                break;
            }
            loaded.push_back(std::move(*entry));
            ++index;
        }
    }
    if (failure) {
        // Remembers that the file on disk has to be set aside before writeFile replaces it.
        // Nothing is published on this path, so both lists stay empty.
        unreadable_.found();
        setLastError("queued follow-ups file is corrupt \u2014 starting empty (" + *failure +
                     "): " + fileURL_.string());
        return;
    }
    publish(std::move(loaded));
}

// Every change to the entries goes through here, which keeps the main thread's list and the store
// the loop thread reads the same. The in-flight ids are not touched.
void PromptQueue::publish(std::vector<Entry> entries) {
    {
        std::lock_guard lock(store_->lock);
        store_->entries = entries;
    }
    entries_ = std::move(entries);
    // Emitted after the lock is released: a directly connected slot may call pendingPrompt, which
    // takes the same non-recursive mutex.
    emit entriesChanged();
}

std::optional<PromptQueue::Entry> PromptQueue::queue(const std::string &agentWord,
                                                     const std::string &promptText,
                                                     const std::optional<SessionKey> &session) {
    const std::string agent = tarnwick::text::trimmedWhitespaceAndNewlines(agentWord);
    const std::string prompt = tarnwick::text::trimmedWhitespaceAndNewlines(promptText);
    if (agent.empty() || prompt.empty())
        return std::nullopt;
    // For a pinned entry bestFit looks at the pin and not at the entry's agent, so the two must
    // agree before the entry is stored.
    if (session && session->agent != agent)
        return std::nullopt;

    std::vector<Entry> next = entries_;
    std::optional<std::string> capMessage;
    const auto pending = std::count_if(
        next.begin(), next.end(), [](const Entry &e) { return e.state == EntryState::pending; });
    // Only pending entries count towards the cap; sent and cancelled ones stay in the list. With
    // 50 pending, one is cancelled and the new one brings the count back to 50.
    if (static_cast<std::size_t>(pending) >= pendingCap) {
        // New entries go to the end, so the first pending one met is the oldest.
        for (Entry &oldest : next) {
            if (oldest.state != EntryState::pending)
                continue;
            oldest.state = EntryState::cancelled;
            capMessage = "queue cap (" + std::to_string(pendingCap) +
                         " pending) reached \u2014 the oldest pending prompt was cancelled: " +
                         tarnwick::text::graphemePrefix(oldest.prompt, capPromptCharacters) +
                         "\u2026";
            break;
        }
    }
    Entry entry;
    entry.id = QUuid::createUuid();
    entry.agent = agent;
    entry.session = session;
    entry.prompt = prompt;
    entry.queuedAt = intakeNow(clock_);
    entry.state = EntryState::pending;
    next.push_back(entry);
    publish(std::move(next));
    persist();
    // Must follow persist, which clears the error on success and would wipe the notice. If the
    // write failed, that error stays and the cap notice is dropped.
    if (capMessage && !lastError_)
        setLastError(capMessage);
    return entry;
}

void PromptQueue::cancel(const QUuid &id) {
    std::vector<Entry> next = entries_;
    for (Entry &entry : next) {
        // An unknown id, or an entry already sent or cancelled, changes nothing: no signal and no
        // write. Once publish has taken the list over, the loop must not go on, hence the return.
        if (entry.id == id && entry.state == EntryState::pending) {
            entry.state = EntryState::cancelled;
            publish(std::move(next));
            persist();
            return;
        }
    }
}

bool PromptQueue::markSent(const QUuid &id) {
    std::vector<Entry> next = entries_;
    for (Entry &entry : next) {
        // The state check makes a second report for the same id return false, so it writes no
        // second receipt.
        if (entry.id != id || entry.state != EntryState::pending)
            continue;
        entry.state = EntryState::sent;
        entry.sentAt = intakeNow(clock_);
        // Copied because publish takes the list over, and its signal may run code that changes the
        // entries before the receipt is built.
        const Entry sent = entry;
        publish(std::move(next));
        persist();
        StopReplyReceipt receipt{receiptTimeText(sent.sentAt.value_or(intakeNow(clock_))),
                                 "stopReply", sent.agent, receiptDigestHex(sent.prompt),
                                 uuidText(sent.id)};
        // A failed receipt, like a failed queue file write, is only recorded: the entry stays sent
        // and the result is still true.
        if (const auto appended = appendReceipt(receipt, ledgerURL_); !appended)
            setLastReceiptError("stopReply receipt write failed: " + appended.error());
        else
            setLastReceiptError(std::nullopt);
        return true;
    }
    return false;
}

void PromptQueue::persist() {
    // Each attempt settles lastError_ afresh, so a successful write also clears a message left by
    // load.
    if (const auto failure = writeFile())
        setLastError("queued follow-ups file write failed: " + *failure);
    else
        setLastError(std::nullopt);
}

std::optional<std::string> PromptQueue::writeFile() {
    tarnwick::JSONArray array;
    {
        // The lock covers only the conversion to JSON, so the loop thread does not wait for the
        // disk work below.
        std::lock_guard lock(store_->lock);
        array.reserve(store_->entries.size());
        for (const Entry &entry : store_->entries)
            array.push_back(entry.json());
    }
    const std::string bytes = tarnwick::JSONValue(std::move(array)).canonical();
    if (auto made = ReceiptFile::makeFolder(fileURL_.parent_path()); !made)
        return made.error();

    const std::string path = fileURL_.string();
    // Lies beside the target so that the rename stays within one folder and swaps the file in one
    // step; a reader finds the old list or the new one, not half of one. A leftover from an
    // interrupted write is removed first, because O_EXCL would fail on it.
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot create " + temporary + ": " + errnoText(errno);
    std::size_t written = 0;
    // A write may take fewer bytes than asked. With 1000 bytes and a first count of 600, the next
    // call starts at offset 600 with 400 to go.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A count of 0 sets no errno, so EIO stands in. The value is saved before close and
            // unlink can change it.
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.c_str());
            return "cannot write " + temporary + ": " + errnoText(error);
        }
        written += static_cast<std::size_t>(count);
    }
    ::fchmod(fd, 0600);
    ::close(fd);

    // The unreadable file keeps what the user queued before; it is kept under a name of its
    // own rather than overwritten.
    if (const auto cleared = unreadable_.clearTheWay(fileURL_, intakeNow(clock_)); !cleared) {
        ::unlink(temporary.c_str());
        if (cleared.error() == ELOOP)
            return path + " is a link, which is not followed; it was left alone";
        return "cannot set the unreadable " + path + " aside: " + errnoText(cleared.error());
    }
    // Reached only when the temporary file holds every byte, so a write that fails earlier leaves
    // the previous list in place.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot replace " + path + ": " + errnoText(error);
    }
    ::chmod(path.c_str(), 0600);
    return std::nullopt;
}

void PromptQueue::setLastError(std::optional<std::string> text) {
    // An unchanged text emits nothing, so a run of successful writes stays silent.
    if (lastError_ == text)
        return;
    lastError_ = std::move(text);
    emit lastErrorChanged();
}

void PromptQueue::setLastReceiptError(std::optional<std::string> text) {
    if (lastReceiptError_ == text)
        return;
    lastReceiptError_ = std::move(text);
    emit lastReceiptErrorChanged();
}

// Ranks the pending entries for a stopping session: 2 for the same session id, 1 for the same pid
// or tty, 0 for another matching pin or an unpinned entry of the agent. A caller passing the
// store's entries must hold its lock; the result is a copy that outlives it.
std::optional<PromptQueue::Entry>
PromptQueue::bestFit(const std::vector<Entry> &entries, const SessionKey &key,
                     const std::unordered_set<QUuid, QUuidHash> *skipped) {
    const Entry *best = nullptr;
    // Starts below the lowest score, so an entry scoring 0 can still win.
    int bestScore = -1;
    for (const Entry &entry : entries) {
        if (entry.state != EntryState::pending || (skipped && skipped->contains(entry.id)))
            continue;
        int score = 0;
        if (entry.session) {
            const SessionKey &pin = *entry.session;
            if (!pin.matches(key))
                continue;
            if (pin.sessionID && key.sessionID && *pin.sessionID == *key.sessionID)
                score = 2;
            else if ((pin.pid && key.pid && *pin.pid == *key.pid) ||
                     (pin.tty && key.tty && *pin.tty == *key.tty))
                score = 1;
        } else if (entry.agent != key.agent) {
            continue;
        }
        // The strict comparison lets the earlier entry win a tie: scores of 0, 1, 1 in list order
        // choose the second entry.
        if (score > bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    return best ? std::optional<Entry>(*best) : std::nullopt;
}

std::optional<PromptQueue::Entry> PromptQueue::pendingPrompt(const SessionKey &key) const {
    std::lock_guard lock(store_->lock);
    // No ids are skipped here, so a follow-up already handed out but not yet reported is still
    // returned.
    return bestFit(store_->entries, key);
}

// Pins are ignored: a follow-up pinned to one session is found by its agent word as well.
std::optional<PromptQueue::Entry> PromptQueue::pendingPrompt(const std::string &agent) const {
    std::lock_guard lock(store_->lock);
    for (const Entry &entry : store_->entries)
        if (entry.state == EntryState::pending && entry.agent == agent)
            return entry;
    return std::nullopt;
}

// Reads the main thread's list without the lock, so unlike pendingPrompt it must not be called
// from another thread.
std::vector<PromptQueue::Entry> PromptQueue::entriesForAgent(const std::string &agent) const {
    std::vector<Entry> matching;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->agent == agent)
            matching.push_back(*it);
    return matching;
}

// Also reads without the lock, for the main thread only. Follow-ups in flight still count as
// pending.
std::size_t PromptQueue::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [](const Entry &e) { return e.state == EntryState::pending; }));
}

void PromptQueue::attach(HookSink &sink) {
    // The provider may run on the loop thread while the queue is being destroyed. Locking the weak
    // pointer either fails or keeps the store alive until the call ends.
    std::weak_ptr<Store> weakStore = store_;
    sink.setStopReplyProvider(
        [weakStore](const SessionKey &key) -> std::optional<HookSink::StopReply> {
            const auto store = weakStore.lock();
            if (!store)
                return std::nullopt;
            std::lock_guard lock(store->lock);
            const auto entry = bestFit(store->entries, key, &store->inFlight);
            if (!entry)
                return std::nullopt;
            // Choosing and marking happen under one lock, so two sessions stopping at the same
            // moment cannot be given the same follow-up.
            store->inFlight.insert(entry->id);
            return HookSink::StopReply{entry->id, tarnwick::stopReply(entry->prompt)};
        });
    QPointer<PromptQueue> self(this);
    sink.setStopReplySentHandler([self](const QUuid &id) {
        if (!self)
            return;
        // The entry must stop being pending before its id is released; the other way round, the
        // provider could hand it out again in between. The lock is taken only afterwards because
        // markSent locks the same mutex inside publish.
        self->markSent(id);
        std::lock_guard lock(self->store_->lock);
        self->store_->inFlight.erase(id);
    });
    sink.setStopReplyUnsentHandler([self](const QUuid &id) {
        if (!self)
            return;
        // The entry never left the pending state, so releasing its id is enough to offer it at a
        // later stop; nothing needs publishing or writing.
        std::lock_guard lock(self->store_->lock);
        self->store_->inFlight.erase(id);
    });
}

std::expected<void, std::string> PromptQueue::appendReceipt(const StopReplyReceipt &receipt,
                                                            const std::filesystem::path &file) {
    return ReceiptFile::appendLine(file, receipt.json());
}

} // namespace overbrow
