/*
 * Checks the block pool that small allocations come from, the containers and shared pointers built
 * on it, and the table of shared strings. Blocks are taken with a size and given back with a size,
 * and the tests lean on that: a size picks a class, and a freed block serves the next request of
 * its class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/InternedString.h"
#include "platform/core/SmallPool.h"

namespace {

using Engine::SmallPool::Allocate;
using Engine::SmallPool::Free;

// This is the alignment plain operator new promises for ordinary types, so a block can hold any of
// them.
bool Aligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0;
}

TEST(SmallPool, BlocksAreAlignedAndNeverOverlapAcrossSizes) {
    struct Block {
        unsigned char* p;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Block> blocks;
    unsigned char mark = 0;
    for (std::size_t size : {1u, 15u, 16u, 17u, 48u, 200u, 1000u, 1024u, 1025u, 5000u})
        for (int i = 0; i < 40; ++i) {
            auto* p = static_cast<unsigned char*>(Allocate(size));
            ASSERT_TRUE(Aligned(p)) << size;
            // 400 blocks share 255 or 256 marks, since the byte wraps round. Equal marks lie 256
            // blocks apart, so an overlap between near neighbours still shows.
            std::fill(p, p + size, ++mark);
            blocks.push_back({p, size, mark});
        }
    // Every block still holds its own mark once all the others were written.
    for (const Block& b : blocks)
        for (std::size_t i = 0; i < b.size; ++i)
            ASSERT_EQ(b.p[i], b.mark) << "block of " << b.size << " bytes overwritten";
    for (const Block& b : blocks)
        Free(b.p, b.size);
}

TEST(SmallPool, AFreedBlockIsReusedBySameSizeClassOnly) {
    if (!Engine::SmallPool::kPooled) GTEST_SKIP() << "every block goes to the heap under the sanitizer";
    void* a = Allocate(40);
    Free(a, 40);
    EXPECT_EQ(Allocate(48), a);  // 40 and 48 share a class
    void* other = Allocate(64);
    EXPECT_NE(other, a);
    Free(other, 64);
    // Taken as 48 bytes the second time, so it is given back as 48.
    Free(a, 48);
}

TEST(SmallPool, PooledContainersAndSharedPointersWork) {
    Engine::PooledVector<int> v;
    for (int i = 0; i < 1000; ++i)
        v.push_back(i);  // outgrows the pooled sizes: the largest buffers come from the heap
    EXPECT_EQ(v[999], 999);
    auto shared = Engine::MakePooled<std::string>("a text longer than the small-string buffer");
    std::weak_ptr<std::string> weak = shared;
    EXPECT_EQ(*weak.lock(), "a text longer than the small-string buffer");
    shared.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(Intern, EqualTextsShareOneCopy) {
    std::string built = "Hit";
    built += "Manager.ComboText";
    const std::string& a = Engine::Intern(built);
    const std::string& b = Engine::Intern("HitManager.ComboText");
    // Compares addresses, not texts: one string was built at run time and the other is a literal,
    // yet both must lead to the same stored copy.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a, "HitManager.ComboText");
    EXPECT_NE(&Engine::Intern("HitManager.comboText"), &a);
    EXPECT_EQ(Engine::Intern(""), "");
}

}  // namespace
