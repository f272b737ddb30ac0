#include "AllocationCounter.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>

// The bench binary replaces malloc and friends with counting wrappers around glibc's own.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> g_on{false};
pthread_t g_thread;
std::uint64_t g_count = 0, g_bytes = 0;

inline void Note(std::size_t bytes) {
    if (g_on.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), g_thread)) {
        ++g_count;
        g_bytes += bytes;
    }
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
    Note(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    Note(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    Note(n);
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t align, std::size_t n) {
    Note(n);
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    Note(n);
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    Note(n);
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace Bench {

void StartCounting() {
    g_thread = pthread_self();
    g_on.store(true);
}

void StopCounting() {
    g_on.store(false);
}

Allocations CountedAllocations() {
    return {g_count, g_bytes};
}

}  // namespace Bench
