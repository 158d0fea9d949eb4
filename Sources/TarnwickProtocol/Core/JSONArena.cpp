#include "TarnwickProtocol/Core/JSONArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;
// Blocks given back are kept for the thread's next documents, up to this much: reading one
// document after another then takes no memory from the system and gives none back. A limit
// below the tree of a 20 MB document made every such read fault its memory in afresh, at
// three-quarters of the speed per byte of a 4 MB one; the room stays with the threads that
// read such documents only.
constexpr std::size_t kCacheLimit = 64 * 1024 * 1024;

class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache &) = delete;
    BlockCache &operator=(const BlockCache &) = delete;
    ~BlockCache() {
        for (const auto &b : blocks_)
            std::free(b.memory);
    }

    // A block of at least `size` bytes; its size in `size`.
    void *take(std::size_t &size) {
        auto best = blocks_.end();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->size >= size && (best == blocks_.end() || it->size < best->size))
                best = it;
        if (best != blocks_.end()) {
            void *memory = best->memory;
            size = best->size;
            total_ -= best->size;
            *best = blocks_.back();
            blocks_.pop_back();
            return memory;
        }
        void *memory = std::malloc(size);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }

    void give(void *memory, std::size_t size) noexcept {
        if (size <= kCacheLimit - total_) {
            try {
                blocks_.push_back({memory, size});
                total_ += size;
                return;
            } catch (...) {
            }
        }
        std::free(memory);
    }

private:
    struct Cached {
        void *memory;
        std::size_t size;
    };
    std::vector<Cached> blocks_;
    std::size_t total_ = 0;
};

// The thread's cache, or null once the thread is shutting down (a value freed by a
// destructor that runs after the cache's then frees its blocks directly).
thread_local BlockCache *current = nullptr;
thread_local bool shuttingDown = false;

struct CacheOwner {
    BlockCache cache;
    ~CacheOwner() {
        current = nullptr;
        shuttingDown = true;
    }
};

BlockCache *cache() {
    if (current || shuttingDown)
        return current;
    thread_local CacheOwner owner;
    current = &owner.cache;
    return current;
}

void *takeBlock(std::size_t &size) {
    if (auto *c = cache())
        return c->take(size);
    void *memory = std::malloc(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void giveBlock(void *memory, std::size_t size) noexcept {
    if (auto *c = cache())
        c->give(memory, size);
    else
        std::free(memory);
}

} // namespace

JSONArena::JSONArena(Block *first, std::size_t size)
    : blocks_(first), cursor_(reinterpret_cast<char *>(first) + size),
      limit_(reinterpret_cast<char *>(first) + first->size), nextSize_(kFirstBlock * 2) {}

JSONArena *JSONArena::create() {
    std::size_t size = kFirstBlock;
    auto *block = static_cast<Block *>(takeBlock(size));
    block->next = nullptr;
    block->size = size;
    constexpr std::size_t header = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);
    constexpr std::size_t used = header + ((sizeof(JSONArena) + kAlign - 1) & ~(kAlign - 1));
    return ::new (reinterpret_cast<char *>(block) + header) JSONArena(block, used);
}

void *JSONArena::allocateSlow(std::size_t bytes) {
    constexpr std::size_t header = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);
    // A request larger than a quarter of the next block gets a block of its own, so that the
    // room left in the current one is not thrown away.
    const bool own = bytes > nextSize_ / 4;
    std::size_t size = own ? header + bytes : nextSize_;
    auto *block = static_cast<Block *>(takeBlock(size));
    block->size = size;
    // The first block holds the arena itself, so it stays at the head of the list.
    block->next = blocks_->next;
    blocks_->next = block;
    char *start = reinterpret_cast<char *>(block) + header;
    if (own)
        return start;
    nextSize_ = std::min(nextSize_ * 2, kLargestBlock);
    cursor_ = start + bytes;
    limit_ = reinterpret_cast<char *>(block) + size;
    return start;
}

void JSONArena::destroy() noexcept {
    Block *first = blocks_;
    Block *b = first->next;
    this->~JSONArena();
    while (b) {
        Block *next = b->next;
        giveBlock(b, b->size);
        b = next;
    }
    giveBlock(first, first->size);
}

namespace detail {

void retainArena(JSONArena *arena) noexcept {
    arena->retain();
}

void releaseArena(JSONArena *arena) noexcept {
    arena->release();
}

} // namespace detail

} // namespace tarnwick
