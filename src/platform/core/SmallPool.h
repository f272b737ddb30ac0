#pragma once
// SmallPool: free lists by size for the small blocks a play makes and frees all the time (objects,
// components, their Life records, tweens, waits). A freed block goes back to its list and the next
// block of that size reuses it, so steady frames reach the heap only when a list runs dry; the lists
// grow by whole chunks and keep their memory for the life of the thread.
// Under AddressSanitizer every block goes to the heap, so freed memory stays poisoned.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Engine {

namespace SmallPool {

// False under AddressSanitizer (GCC's macro, clang's feature test): the heap's poisoning is worth more.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Blocks above this size (or over-aligned) go straight to the heap. Up to 1 KB the sizes are kept
// in steps of 16 bytes, above it in powers of two (a particle list, a random engine).
constexpr std::size_t kLargest = 16 * 1024;

void* Allocate(std::size_t bytes);
// `bytes` is the size the block was allocated with.
void Free(void* block, std::size_t bytes) noexcept;

}  // namespace SmallPool

// A standard allocator over SmallPool, for std::allocate_shared and containers.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit

    T* allocate(std::size_t n) {
        if constexpr (alignof(T) > alignof(std::max_align_t))
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        else
            return static_cast<T*>(SmallPool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if constexpr (alignof(T) > alignof(std::max_align_t))
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            SmallPool::Free(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

// A vector whose buffer is recycled by size: for small lists that every new object gets.
template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

// std::make_shared with the control block and the object in one pooled block.
template <class T, class... A>
std::shared_ptr<T> MakePooled(A&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<A>(args)...);
}

}  // namespace Engine
