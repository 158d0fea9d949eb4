#pragma once

// What this process remembers of each ledger folder between calls, so that an append need not
// read every part again: a digest of each part (its stamp, last record and request keys). It is
// only ever a shortcut: a part is read again whenever it may have changed, by this process,
// another process or anything else.
//
// Whether a part may have changed is learnt from the file system's change notices for the
// folder where the system gives them (one read per call, whatever the folder's size), and from
// each part's stamp otherwise. Notices cover every change made through the folder, in place or
// by creating, removing or renaming files; a lost notice (the queue overflowed, the folder was
// replaced) makes the next call look at every part. Notices say nothing of a part written
// through another of its names or by another machine sharing the folder, so every call also
// looks at the stamps of the newest parts, where records land (see the store's append).

#include "TarnwickProtocol/Ledger/LedgerFiles.h"
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwick::ledgerstore {

struct CachedPart {
    ListedPart listed;
    PartDigest digest;
};

// How many parts hold each request key: a key no part holds, the usual case, is answered with
// one lookup however many parts the folder has. The sorted keys of parts read from the part
// index are not counted one by one (that would cost what the index saves); while there are any,
// every key may be held, and the parts are asked themselves.
class KeyCounts {
public:
    void add(const RequestKeyIndex &part);
    void remove(const RequestKeyIndex &part);
    void add(const RequestKeyIndex::Key &key);
    bool mayHold(const RequestKeyIndex::Key &key) const;
    void clear();

private:
    std::unordered_map<RequestKeyIndex::Digest, std::uint32_t, RequestKeyIndex::DigestHash> hex_;
    std::unordered_map<std::string, std::uint32_t> other_;
    std::uint32_t sortedParts_ = 0;
};

struct FolderState;

// The folder at the path, through a descriptor that this process keeps open between calls for
// the few folders it works on most. A kept descriptor serves while one stat of the path finds
// the very folder it was opened on (the kept descriptor holds on to it, so its identity cannot
// pass to another folder), unchanged since then in its stamp, so in its entries, times, mode
// and owner; the folder is opened afresh otherwise, as on a first call.
std::expected<std::shared_ptr<const Folder>, std::error_code>
openFolderKept(const std::filesystem::path &path);

// This process's hold on the cache of one folder, by the folder's identity (device and inode):
// threads of the process that work on the same folder wait for each other here.
class FolderCache {
public:
    explicit FolderCache(const Folder &folder);
    ~FolderCache();
    FolderCache(const FolderCache &) = delete;
    FolderCache &operator=(const FolderCache &) = delete;

    struct Changes {
        bool everything = true;           // nothing is known: every part must be looked at
        bool names = false;               // files were created, removed or renamed
        std::vector<std::string> touched; // parts written to, cut or whose times were set
    };
    // What may have changed since the last call took its changes; starts watching the folder
    // when it is not watched yet.
    Changes takeChanges();

    // The parts in folder order as last seen, and the request keys they hold; meaningful only
    // while `known()`. Every change to a part's keys is made to `keys()` as well.
    std::vector<CachedPart> &parts();
    KeyCounts &keys();
    // The parts that the folder's part index holds, with the stamps they were indexed at, as
    // far as this process knows; kept when everything else is forgotten.
    std::vector<std::pair<std::string, FileStamp>> &indexed();
    // The head record as last read or written, with the stamp the head file had then.
    struct KnownHead {
        FileStamp stamp;
        std::optional<LedgerHeadRecord> record; // absent: the file did not read as a head
    };
    std::optional<KnownHead> &head();
    // Where the lock file's descriptor is kept between calls; null for folders beyond the few
    // a process keeps one for, so that a process working on many folders holds no more open.
    KeptLockFile *keptLock();
    bool known() const;
    void setKnown(bool known);
    // Drops everything remembered, after a call that could not finish.
    void forget();

private:
    const Folder &folder_;
    FolderState *state_;
};

} // namespace tarnwick::ledgerstore
