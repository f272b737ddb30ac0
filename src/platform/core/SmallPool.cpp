#include "platform/core/SmallPool.h"

#include <algorithm>
#include <array>

namespace Engine::SmallPool {

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);  // 16: every block keeps malloc's alignment
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 16 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

struct FreeBlock {
    FreeBlock* next;
};

// Per thread: the game runs on one, and a block freed on another thread simply joins that thread's list.
thread_local std::array<FreeBlock*, kClasses> t_free{};

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

void Refill(std::size_t cls) {
    const std::size_t size = (cls + 1) * kGrain;
    const std::size_t count = std::max<std::size_t>(8, kChunkBytes / size);
    auto* chunk = static_cast<char*>(::operator new(size* count));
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
