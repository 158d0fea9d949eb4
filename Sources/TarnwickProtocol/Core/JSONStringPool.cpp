#include "TarnwickProtocol/Core/JSONStringPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace tarnwick::detail {

namespace {

// Buffers by size class: class k holds capacities from 2^(k-1) to 2^k - 1.
constexpr int kSmallestClass = 5; // above the in-place room of 15 characters
constexpr int kLargestClass = 12; // capacities below 4096
// A pool only holds what the thread's own documents gave back, so a thread that reads small
// documents keeps little. A budget of 4 MB sent most strings of a 20 MB document through the
// allocator, which then gave the freed heap back to the system after each read and faulted it
// in again on the next (about an eighth of the read's time); as with the tree's blocks, the
// room is kept for threads that read such documents.
constexpr std::size_t kBudget = 32 * 1024 * 1024;
constexpr std::size_t kMostPerClass = 1 << 18;

} // namespace

class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool &) = delete;
    StringPool &operator=(const StringPool &) = delete;

    void give(std::string &s) noexcept {
        const std::size_t capacity = s.capacity();
        const int k = static_cast<int>(std::bit_width(capacity));
        if (k < kSmallestClass || k > kLargestClass || capacity > kBudget - bytes_)
            return;
        auto &bucket = classes_[k - kSmallestClass];
        if (bucket.size() == bucket.capacity())
            return; // grown only when taking, so that giving never allocates
        bucket.push_back(std::move(s));
        bytes_ += capacity;
        auto &out = outstanding_[k - kSmallestClass];
        if (out > 0)
            --out;
    }

    void construct(void *into, std::string_view text) {
        const int k = static_cast<int>(std::bit_width(text.size()));
        if (k >= kSmallestClass && k <= kLargestClass) {
            // Buffers of the size's own class only: taking larger ones would let the pooled
            // buffers grow from one document to the next. Of the last few given back, one
            // that is large enough is taken.
            auto &bucket = classes_[k - kSmallestClass];
            const std::size_t look = std::min<std::size_t>(bucket.size(), 8);
            for (std::size_t j = 0; j < look; ++j) {
                auto &candidate = bucket[bucket.size() - 1 - j];
                if (candidate.capacity() < text.size())
                    continue;
                bytes_ -= candidate.capacity();
                auto *s = ::new (into) std::string(std::move(candidate));
                if (j != 0)
                    candidate = std::move(bucket.back());
                bucket.pop_back();
                s->resize_and_overwrite(text.size(), [text](char *to, std::size_t) {
                    std::memcpy(to, text.data(), text.size());
                    return text.size();
                });
                return;
            }
            // None at hand: the string is made as usual, and the class makes room to take it
            // back later, with the others made so.
            auto &out = outstanding_[k - kSmallestClass];
            if (bytes_ < kBudget && out < kMostPerClass) {
                ++out;
                if (bucket.capacity() - bucket.size() < out)
                    bucket.reserve(std::max<std::size_t>(64, 2 * (bucket.size() + out)));
            }
        }
        ::new (into) std::string(text.data(), text.size());
    }

private:
    static constexpr int kClasses = kLargestClass - kSmallestClass + 1;
    std::vector<std::string> classes_[kClasses];
    // Strings made without a pooled buffer that may come back, per class.
    std::size_t outstanding_[kClasses] = {};
    std::size_t bytes_ = 0;
};

namespace {

// The pool lives as long as the thread; the plain pointer to it is what the hot paths read
// (a thread-local object with a destructor costs a guard check on every access).
thread_local StringPool *current = nullptr;
thread_local bool shuttingDown = false;

struct PoolOwner {
    StringPool pool;
    ~PoolOwner() {
        current = nullptr;
        shuttingDown = true;
    }
};

} // namespace

StringPool *stringPool() {
    if (current || shuttingDown)
        return current;
    thread_local PoolOwner owner;
    current = &owner.pool;
    return current;
}

void recycleString(StringPool *pool, std::string &s) noexcept {
    if (pool)
        pool->give(s);
}

void constructString(StringPool *pool, void *into, std::string_view text) {
    if (pool) {
        pool->construct(into, text);
        return;
    }
    ::new (into) std::string(text.data(), text.size());
}

} // namespace tarnwick::detail
