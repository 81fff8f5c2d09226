#include <gtest/gtest.h>

#include <cstring>

// The component's own base types and the host's, in one translation unit: each shared type has one definition.
#include "platform/types/BaseTypes.h"
#include "orvekqsa/BaseTypes.h"

namespace {

constexpr GUID kSample = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

}  // namespace

// A host hands a GUID over as 16 bytes: Data1 to Data3 in little-endian order, then Data4 as it stands.
TEST(PublicBaseTypes, GuidBytesAreTheWindowsRecord) {
  const unsigned char expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  unsigned char bytes[sizeof(GUID)];
  std::memcpy(bytes, &kSample, sizeof bytes);
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

// Any one differing byte makes two GUIDs unequal, whichever field it lies in.
TEST(PublicBaseTypes, GuidComparisonSeesEveryByte) {
  const GUID same = kSample;
  EXPECT_TRUE(same == kSample);
  EXPECT_TRUE(IsEqualIID(same, kSample));
  EXPECT_TRUE(IsEqualCLSID(same, kSample));
  for (size_t i = 0; i < sizeof(GUID); ++i) {
    GUID other = kSample;
    unsigned char bytes[sizeof(GUID)];
    std::memcpy(bytes, &other, sizeof bytes);
    bytes[i] ^= 0x01;
    std::memcpy(&other, bytes, sizeof bytes);
    EXPECT_FALSE(other == kSample) << "byte " << i;
    EXPECT_TRUE(other != kSample) << "byte " << i;
    EXPECT_FALSE(IsEqualGUID(other, kSample)) << "byte " << i;
  }
}
