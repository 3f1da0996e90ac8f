/*
 * Checks the handle table that stands in for raw pointers: blocks and functions are registered,
 * resolved through their handle and released. Resolving yields null or an empty span for a handle
 * that is released, zero or of the other kind, and for a range outside the block.
 */
#include "platform/far_pointer.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace plat {
namespace {

void Service() {}

TEST(FarPointer, AccessIsBoundsCheckedWithoutOverflow) {
    uint8_t block[16] = {};
    FarPointer handle = RegisterBlock(block, sizeof block);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ResolveBlock(handle).data(), block);
    EXPECT_EQ(ResolveBlock(handle).size(), sizeof block);

    struct Case {
        size_t offset, length;
        bool inside;
    };
    // Offset 16 with length 0 is the end of the block and still allowed. 1 + SIZE_MAX wraps round
    // to 0, so a plain test of offset + length against 16 would wrongly accept it.
    const Case cases[] = {
        {0, 16, true},       {15, 1, true},         {16, 0, true},
        {15, 2, false},      {16, 1, false},        {17, 0, false},
        {1, SIZE_MAX, false}, {SIZE_MAX, 1, false}, {SIZE_MAX, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        EXPECT_EQ(ResolveFar(handle, c.offset, c.length), c.inside ? block + c.offset : nullptr);
    }
    ReleaseFar(handle);
}

TEST(FarPointer, ReleasedHandlesStayDeadAndAreNeverReissued) {
    uint8_t a[4] = {}, b[4] = {};
    FarPointer first = RegisterBlock(a, sizeof a);
    ReleaseFar(first);
    FarPointer second = RegisterBlock(b, sizeof b);
    // Handles grow instead of being reused, so a stale one cannot reach a block registered later.
    EXPECT_GT(second, first);
    EXPECT_EQ(ResolveFar(first, 0, 1), nullptr);
    EXPECT_TRUE(ResolveBlock(first).empty());
    EXPECT_EQ(ResolveFar(second, 0, 1), b);
    ReleaseFar(second);
    ReleaseFar(second);  // twice is harmless

    EXPECT_TRUE(ResolveBlock(0).empty());
    EXPECT_EQ(ResolveFar(0, 0, 0), nullptr);
    EXPECT_EQ(ResolveFunction(0), nullptr);
    // Zero is the null handle: registering a null pointer returns it, and it resolves to nothing.
    EXPECT_EQ(RegisterBlock(nullptr, 8), 0u);
    EXPECT_EQ(RegisterFunction(nullptr), 0u);
}

TEST(FarPointer, BlocksAndFunctionsDoNotMix) {
    uint8_t block[4] = {};
    FarPointer data = RegisterBlock(block, sizeof block);
    FarPointer code = RegisterFunction(&Service);
    EXPECT_EQ(ResolveFunction(code), &Service);
    EXPECT_EQ(ResolveFunction(data), nullptr);
    EXPECT_TRUE(ResolveBlock(code).empty());
    EXPECT_EQ(ResolveFar(code, 0, 0), nullptr);
    ReleaseFar(code);
    EXPECT_EQ(ResolveFunction(code), nullptr);
    ReleaseFar(data);
}

}  // namespace
}  // namespace plat
