/*
 * Keeps one free list per size class and thread. Allocate pops the head, calling Refill first when
 * the list is empty, and Free pushes the block back. Both derive the class from the byte count, so
 * the same count must be given to each; a different one could put a block on a list of larger
 * blocks.
 */
#include "platform/core/SmallPool.h"

#include <algorithm>
#include <array>

namespace Engine::SmallPool {

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);  // 16: every block keeps malloc's alignment
constexpr std::size_t kFine = 1024;                        // fine steps up to here, then powers of two
constexpr std::size_t kFineClasses = kFine / kGrain;
constexpr std::size_t kClasses = kFineClasses + 4;  // 2, 4, 8 and 16 KB
static_assert(kFine << 4 == kLargest);
constexpr std::size_t kChunkBytes = 16 * 1024;

// The link occupies the free block's own first bytes, so the lists need no memory besides the
// blocks.
struct FreeBlock {
    FreeBlock* next;
};

// Per thread: the game runs on one, and a block freed on another thread simply joins that thread's list.
thread_local std::array<FreeBlock*, kClasses> t_free{};

// Rounds up to a class: 1 to 16 bytes give 0, 17 gives 1, 1024 gives 63; 3000 passes 2048 and
// stops at 4096, class 65.
std::size_t ClassOf(std::size_t bytes) {
    if (bytes <= kFine) return (bytes + kGrain - 1) / kGrain - 1;
    std::size_t cls = kFineClasses, size = 2 * kFine;
    while (size < bytes) {
        size *= 2;
        ++cls;
    }
    return cls;
}

std::size_t SizeOf(std::size_t cls) {
    return cls < kFineClasses ? (cls + 1) * kGrain : kFine << (cls - kFineClasses + 1);
}

void Refill(std::size_t cls) {
    const std::size_t size = SizeOf(cls);
    // At least two blocks: a 16 KB class takes a 32 KB chunk.
    const std::size_t count = std::max<std::size_t>(2, kChunkBytes / size);
    auto* chunk = static_cast<char*>(::operator new(size* count));
    // Linked from last to first, so blocks are handed out in address order.
    for (std::size_t i = count; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
        b->next = t_free[cls];
        t_free[cls] = b;
    }
}

}  // namespace

void* Allocate(std::size_t bytes) {
    if (!kPooled || bytes == 0 || bytes > kLargest) return ::operator new(bytes);
    const std::size_t cls = ClassOf(bytes);
    if (!t_free[cls]) Refill(cls);
    FreeBlock* b = t_free[cls];
    t_free[cls] = b->next;
    return b;
}

void Free(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (!kPooled || bytes == 0 || bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t cls = ClassOf(bytes);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_free[cls];
    t_free[cls] = b;
}

}  // namespace Engine::SmallPool
