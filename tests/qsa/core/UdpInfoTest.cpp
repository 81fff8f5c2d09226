// The mobile-sync state: built once by its initialisation, whatever the number of calls.
#include "qsa/core/UdpInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(UdpInfoTest, IsBuiltOnceAndKeepsWhatItHolds) {
  InitUdpInfo();
  TUdpInfo* state = GetUdpInfo();
  ASSERT_NE(state, nullptr);
  {
    CSingleLock hold(&state->lock, TRUE);
    EXPECT_EQ(state->multicastPort, 0);
    EXPECT_TRUE(state->lastPeer.IsEmpty());
    state->lastPeer = u"127.0.0.1";
  }
  InitUdpInfo();
  EXPECT_EQ(GetUdpInfo(), state);
  EXPECT_EQ(GetUdpInfo()->lastPeer, u"127.0.0.1");
}

}  // namespace
