// The extension's wire pieces on their own: the announcement in READY and
// the names frame, byte by byte.

#include "protocol/names_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "protocol/extension.h"

namespace zv::test {
namespace {

using ::testing::ElementsAreArray;

TEST(NamesFrame, LayoutByteByByte) {
    NamesFrame f;
    f.flags = kNamesFlagRelativePath;
    f.fileNumber = 7;
    f.size = 0x0102030405060708ull;
    f.segmentOffset = 0x1122334455667788ull;
    f.mtime = -2;
    f.mode = 0644;
    f.path = "a/b";
    // Offsets: version at 0, flags at 1, file number at 2, size at 3, segment offset at 11, mtime
    // at 19, mode at 27, path length at 31 and the path from 33. Numbers go low byte first: mtime
    // -2 becomes FE and seven FF, and octal 0644 is 0x1A4, so A4 01 00 00.
    const std::vector<uint8_t> expected = {
        1, 0x02, 7,
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xA4, 0x01, 0x00, 0x00,
        3, 0,
        'a', '/', 'b'};
    const std::vector<uint8_t> bytes = EncodeNamesFrame(f);
    EXPECT_THAT(bytes, ElementsAreArray(expected));
    EXPECT_EQ(DecodeNamesFrame(bytes), f);
}

TEST(NamesFrame, LongestPathRoundTrips) {
    NamesFrame f;
    // The limit is 1024 bytes, so the length word needs its high byte: 1024 is 0x0400, sent as 00
    // 04.
    f.path.assign(kNamesMaxPath, 'x');
    EXPECT_EQ(DecodeNamesFrame(EncodeNamesFrame(f)), f);
}

TEST(NamesFrame, RefusesEveryBadLengthAndUnknownVersion) {
    NamesFrame good;
    good.path = "name";
    const std::vector<uint8_t> base = EncodeNamesFrame(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 32 bytes is one short of the fixed part and cuts the path length word in half.
    cases.push_back({"fixed part cut", std::vector<uint8_t>(base.begin(), base.begin() + 32)});
    cases.push_back({"path cut", std::vector<uint8_t>(base.begin(), base.end() - 1)});
    std::vector<uint8_t> longer = base;
    longer.push_back('!');
    cases.push_back({"byte past the path", longer});
    // Here the length word agrees with the payload, which ends right after the fixed part, so the
    // refusal can come only from the rule that a path is not empty.
    std::vector<uint8_t> zeroLength(base.begin(), base.begin() + kNamesFixedSize);
    zeroLength[31] = zeroLength[32] = 0;
    cases.push_back({"empty path", zeroLength});
    NamesFrame tooLong;
    tooLong.path.assign(kNamesMaxPath + 1, 'x');
    cases.push_back({"path of 1025 bytes", EncodeNamesFrame(tooLong)});
    std::vector<uint8_t> huge = base;
    // The word now reads 65535 while four path bytes follow.
    huge[31] = 0xFF;
    huge[32] = 0xFF;
    cases.push_back({"length past the payload", huge});
    for (uint8_t version : {uint8_t{0}, uint8_t{2}}) {
        std::vector<uint8_t> other = base;
        other[0] = version;
        cases.push_back({"unknown version", other});
    }
    for (const Case& c : cases) EXPECT_FALSE(DecodeNamesFrame(c.bytes).has_value()) << c.what;
}

TEST(Announcement, TagVersionAndBits) {
    std::array<uint8_t, 41> ready{};
    PutExtensionWord(ready, capability::kNames | capability::kCodeCrc);
    EXPECT_EQ(ready[16], 'Z');
    EXPECT_EQ(ready[17], 'x');
    EXPECT_EQ(ready[18], 1);
    EXPECT_EQ(ready[19], 0x09);
    EXPECT_EQ(AnnouncedCapabilities(ready), 0x09);
    // A later version keeps the bits this side knows.
    ready[18] = 3;
    EXPECT_EQ(AnnouncedCapabilities(ready), 0x09);

    // No capabilities means no tag and no version either, so the four bytes are all zero.
    PutExtensionWord(ready, 0);
    EXPECT_EQ(ready[16] | ready[17] | ready[18] | ready[19], 0);
    EXPECT_EQ(AnnouncedCapabilities(ready), 0);
    // Bits without the tag, or with version 0, announce nothing.
    ready[19] = 0xFF;
    EXPECT_EQ(AnnouncedCapabilities(ready), 0);
    // The version byte is still 0 from the cleared word, so the tag alone does not make the bits
    // count.
    ready[16] = 'Z';
    ready[17] = 'x';
    EXPECT_EQ(AnnouncedCapabilities(ready), 0);
}

TEST(Announcement, InForceNeedsBothSidesAndTheNamesFrameForPathsAndSegments) {
    using namespace capability;
    EXPECT_EQ(CapabilitiesInForce(kAll, kAll), kAll);
    EXPECT_EQ(CapabilitiesInForce(kAll, 0), 0);
    EXPECT_EQ(CapabilitiesInForce(kNames | kCodeCrc, kAll), kNames | kCodeCrc);
    // Both sides share three bits, but segments and trees drop out because the second side lacks
    // kNames; the code CRC stands without it.
    EXPECT_EQ(CapabilitiesInForce(kAll, kSegments | kTrees | kCodeCrc), kCodeCrc);
    EXPECT_EQ(CapabilitiesInForce(0xFF, 0xFF), kAll);
}

}  // namespace
}  // namespace zv::test
