#pragma once

// Room for the containers of one document that the reader builds: taken in order from a few
// large blocks, and given back all at once when the last container lying in it is gone. A
// document of many small arrays and objects then costs a handful of allocations instead of
// one per container, and freeing it costs no walk of the allocator's lists.

#include <atomic>
#include <cstddef>

namespace tarnwick {

class JSONArena {
public:
    // A new arena holding one reference, its creator's.
    static JSONArena *create();

    JSONArena(const JSONArena &) = delete;
    JSONArena &operator=(const JSONArena &) = delete;

    // Room for `bytes`, aligned for any element type of a container.
    void *allocate(std::size_t bytes) {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<std::size_t>(limit_ - cursor_) < bytes)
            return allocateSlow(bytes);
        void *p = cursor_;
        cursor_ += bytes;
        return p;
    }

    // A reference taken while the arena is known only to the thread that created it (the
    // reader's, before it hands its document over): no atomic operation needed.
    void retainPrivately() noexcept {
        refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    struct Block {
        Block *next;
        std::size_t size;
    };

    JSONArena(Block *first, std::size_t size);
    void *allocateSlow(std::size_t bytes);
    void destroy() noexcept;

    std::atomic<std::size_t> refs_{1};
    Block *blocks_;
    char *cursor_;
    char *limit_;
    std::size_t nextSize_;
};

} // namespace tarnwick
