/*
 * Creates two module instances, attaches a resource table to the first, and checks that file
 * names, resources and strings are looked up per instance. The second instance and the null one
 * find nothing, which shows that the table is not shared.
 */
#include "platform/instance.h"

#include <array>

#include <gtest/gtest.h>

namespace plat {
namespace {

constexpr std::array<uint8_t, 3> kDialog = {1, 2, 3};
constexpr std::array<uint8_t, 2> kIcon = {9, 9};

TEST(Instance, EachInstanceKeepsItsOwnPathAndResources) {
    const Resource resources[] = {{5, 100, kDialog}, {3, 100, kIcon}};
    const StringResource strings[] = {{1, "Sending"}, {2, nullptr}};
    const ResourceTable table{resources, strings};

    HINSTANCE first = CreateModuleInstance("/opt/zv/first.so");
    HINSTANCE second = CreateModuleInstance("/opt/zv/second.so");
    AttachResources(first, &table);

    EXPECT_EQ(GetModuleFileName(first), "/opt/zv/first.so");
    EXPECT_EQ(GetModuleFileName(second), "/opt/zv/second.so");
    EXPECT_EQ(GetModuleFileName(nullptr), "");

    auto dialog = FindResource(first, 5, 100);
    ASSERT_TRUE(dialog.has_value());
    // Comparing addresses, not contents, shows that the lookup hands out the table's own bytes and
    // makes no copy.
    EXPECT_EQ(dialog->data(), kDialog.data());
    EXPECT_EQ(FindResource(first, 3, 100)->data(), kIcon.data());  // same id, other type
    EXPECT_EQ(FindResource(first, 5, 101), std::nullopt);
    EXPECT_EQ(FindResource(second, 5, 100), std::nullopt);
    EXPECT_EQ(FindResource(nullptr, 5, 100), std::nullopt);

    EXPECT_EQ(LoadString(first, 1), "Sending");
    // An entry with a null text reads like id 3, which has no entry.
    EXPECT_EQ(LoadString(first, 2), std::nullopt);
    EXPECT_EQ(LoadString(first, 3), std::nullopt);
    EXPECT_EQ(LoadString(second, 1), std::nullopt);

    DestroyModuleInstance(first);
    DestroyModuleInstance(second);
    DestroyModuleInstance(nullptr);
}

}  // namespace
}  // namespace plat
