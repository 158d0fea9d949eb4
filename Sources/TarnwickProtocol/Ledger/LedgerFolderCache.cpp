#include "TarnwickProtocol/Ledger/LedgerFolderCache.h"

#include <climits>
#include <pthread.h>
#include <unistd.h>

#if __has_include(<sys/inotify.h>)
#include <sys/inotify.h>
#define LEDGER_CHANGE_NOTICES 1
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarnwick::ledgerstore {

struct FolderState {
    std::mutex mutex; // held by a FolderCache for the whole of a call on the folder

    // Guarded by `mutex`.
    bool known = false;
    std::vector<CachedPart> parts;
    KeyCounts keys;
    std::vector<std::pair<std::string, FileStamp>> indexed;
    std::optional<FolderCache::KnownHead> head;
    bool mayKeepLock = false;
    KeptLockFile keptLock;

    // Guarded by the registry's mutex: what the notices said since the last call took them.
    int watch = -1;
    bool lost = true; // notices may be missing
    bool names = false;
    std::vector<std::string> touched;
    std::uint64_t overflowsSeen = 0;
};

namespace {

struct Registry {
    explicit Registry(pid_t owner) : owner(owner) {}
    const pid_t owner;
    std::mutex mutex;
    int notices = -1;
    bool noticesUnavailable = false;
    std::uint64_t overflows = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<FolderState>> folders;
    std::unordered_map<int, FolderState *> byWatch;
    int keptLocks = 0;
    struct KeptFolder {
        std::string path;
        std::shared_ptr<const Folder> folder;
        std::uint64_t lastUse = 0;
    };
    std::vector<KeptFolder> keptFolders;
    std::uint64_t folderUses = 0;
};

constexpr std::size_t maxKeptFolders = 4;

// The few folders of a process whose lock file's descriptor stays open between calls.
constexpr int maxKeptLocks = 4;

std::atomic<Registry *> current{nullptr};

// This process's id, asked of the system once and again after a fork.
std::atomic<pid_t> knownPid{0};

pid_t thisProcess() {
    static const bool watched = [] {
        ::pthread_atfork(nullptr, nullptr, [] { knownPid.store(0, std::memory_order_relaxed); });
        return true;
    }();
    (void)watched;
    pid_t pid = knownPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = ::getpid();
        knownPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// One registry per process. A child made by fork shares its parent's notice queue, so the
// child starts afresh rather than take notices its parent is waiting for (and never touches
// the inherited locks, which another thread of the parent may have held at the fork).
Registry &registry() {
    const pid_t me = thisProcess();
    Registry *r = current.load(std::memory_order_acquire);
    while (!r || r->owner != me) {
        auto *fresh = new Registry(me);
        Registry *seen = r;
        if (current.compare_exchange_strong(seen, fresh, std::memory_order_acq_rel)) {
            if (r && r->notices >= 0)
                ::close(r->notices);
            r = fresh;
            break;
        }
        delete fresh;
        r = seen;
    }
    return *r;
}

#ifdef LEDGER_CHANGE_NOTICES
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF;

void remember(std::vector<std::string> &names, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

// Hands every queued notice to the folder it concerns. Called with the registry's mutex held.
void drain(Registry &r) {
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(r.notices, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        // A read that left room for another notice took everything queued; notices that come
        // later are taken by the next call.
        const bool drained =
            std::size_t(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                ++r.overflows;
                continue;
            }
            const auto it = r.byWatch.find(event->wd);
            if (it == r.byWatch.end())
                continue;
            FolderState *state = it->second;
            if (event->mask & IN_IGNORED) {
                state->watch = -1;
                state->lost = true;
                r.byWatch.erase(it);
                continue;
            }
            if (event->len == 0 || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
                // The folder itself moved, went or had its mode or times changed.
                state->lost = true;
                continue;
            }
            const std::string_view name(event->name);
            if (!parseLedgerFileName(name))
                continue;
            if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                state->names = true;
            // A file that arrives under a part's name may reuse the inode number of the one it
            // replaces, so it is looked at like a written one.
            if (event->mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO))
                remember(state->touched, name);
        }
        if (drained)
            return;
    }
}

void watch(Registry &r, FolderState &state, const Folder &folder) {
    if (r.notices < 0 && !r.noticesUnavailable) {
        r.notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        r.noticesUnavailable = r.notices < 0;
    }
    if (r.notices < 0)
        return;
    drain(r);
    if (state.watch >= 0)
        return;
    // Through the open descriptor, so that the folder watched is the one this call opened.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", folder.descriptor());
    int wd = ::inotify_add_watch(r.notices, path, watchedEvents | IN_ONLYDIR);
    if (wd < 0)
        wd = ::inotify_add_watch(r.notices, folder.path().c_str(), watchedEvents | IN_ONLYDIR);
    if (wd < 0)
        return;
    if (auto it = r.byWatch.find(wd); it != r.byWatch.end() && it->second != &state) {
        it->second->watch = -1;
        it->second->lost = true;
    }
    r.byWatch[wd] = &state;
    state.watch = wd;
    state.lost = true; // nothing was watched before now
}
#else
void watch(Registry &, FolderState &, const Folder &) {}
#endif

} // namespace

std::expected<std::shared_ptr<const Folder>, std::error_code>
openFolderKept(const std::filesystem::path &path) {
    Registry &r = registry();
    if (const std::optional<FileStamp> now = stampOfPath(path)) {
        std::lock_guard lock(r.mutex);
        for (Registry::KeptFolder &kept : r.keptFolders) {
            if (kept.path == path.native() && kept.folder->stampWhenOpened() == *now) {
                kept.lastUse = ++r.folderUses;
                return kept.folder;
            }
        }
    }
    auto opened = Folder::open(path);
    if (!opened)
        return std::unexpected(opened.error());
    auto folder = std::make_shared<const Folder>(std::move(*opened));
    std::lock_guard lock(r.mutex);
    auto slot =
        std::find_if(r.keptFolders.begin(), r.keptFolders.end(),
                     [&](const Registry::KeptFolder &k) { return k.path == path.native(); });
    if (slot == r.keptFolders.end() && r.keptFolders.size() < maxKeptFolders)
        slot = r.keptFolders.insert(r.keptFolders.end(), {path.native(), nullptr, 0});
    if (slot == r.keptFolders.end())
        slot = std::min_element(r.keptFolders.begin(), r.keptFolders.end(),
                                [](const Registry::KeptFolder &a, const Registry::KeptFolder &b) {
                                    return a.lastUse < b.lastUse;
                                });
    *slot = {path.native(), folder, ++r.folderUses};
    return folder;
}

FolderCache::FolderCache(const Folder &folder) : folder_(folder) {
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        auto &slot = r.folders[{folder.device(), folder.inode()}];
        if (!slot) {
            slot = std::make_unique<FolderState>();
            slot->mayKeepLock = r.keptLocks < maxKeptLocks;
            r.keptLocks += slot->mayKeepLock;
        }
        state_ = slot.get();
    }
    state_->mutex.lock();
}

FolderCache::~FolderCache() {
    state_->mutex.unlock();
}

FolderCache::Changes FolderCache::takeChanges() {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    watch(r, *state_, folder_);
    Changes changes;
    changes.everything = state_->watch < 0 || state_->lost || state_->overflowsSeen != r.overflows;
    changes.names = state_->names;
    changes.touched = std::move(state_->touched);
    state_->touched.clear();
    state_->lost = false;
    state_->names = false;
    state_->overflowsSeen = r.overflows;
    return changes;
}

std::vector<CachedPart> &FolderCache::parts() {
    return state_->parts;
}

KeyCounts &FolderCache::keys() {
    return state_->keys;
}

std::vector<std::pair<std::string, FileStamp>> &FolderCache::indexed() {
    return state_->indexed;
}

std::optional<FolderCache::KnownHead> &FolderCache::head() {
    return state_->head;
}

KeptLockFile *FolderCache::keptLock() {
    return state_->mayKeepLock ? &state_->keptLock : nullptr;
}

void FolderCache::forget() {
    state_->head.reset();
    state_->known = false;
    state_->parts.clear();
    state_->keys.clear();
}

void KeyCounts::add(const RequestKeyIndex &part) {
    sortedParts_ += part.hasSorted();
    part.forEachKey([&](const RequestKeyIndex::Digest &d) { ++hex_[d]; },
                    [&](const std::string &text) { ++other_[text]; });
}

void KeyCounts::remove(const RequestKeyIndex &part) {
    auto drop = [](auto &map, const auto &key) {
        if (auto it = map.find(key); it != map.end() && --it->second == 0)
            map.erase(it);
    };
    sortedParts_ -= part.hasSorted() && sortedParts_ > 0;
    part.forEachKey([&](const RequestKeyIndex::Digest &d) { drop(hex_, d); },
                    [&](const std::string &text) { drop(other_, text); });
}

void KeyCounts::add(const RequestKeyIndex::Key &key) {
    if (key.digest)
        ++hex_[*key.digest];
    else
        ++other_[std::string(key.text)];
}

bool KeyCounts::mayHold(const RequestKeyIndex::Key &key) const {
    if (key.digest)
        return sortedParts_ > 0 || hex_.contains(*key.digest);
    return !other_.empty() && other_.contains(std::string(key.text));
}

void KeyCounts::clear() {
    hex_.clear();
    other_.clear();
    sortedParts_ = 0;
}

bool FolderCache::known() const {
    return state_->known;
}

void FolderCache::setKnown(bool known) {
    state_->known = known;
}

} // namespace tarnwick::ledgerstore
