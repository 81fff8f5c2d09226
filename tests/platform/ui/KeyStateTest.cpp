// The settable keyboard state: keys down and up, the generic Shift, Ctrl and Alt keys against their sides, and
// toggles.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/KeyState.h"

namespace {

class KeyStateTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetKeyState(); }
  void TearDown() override { platform::ResetKeyState(); }
};

bool AsyncDown(int key) { return GetAsyncKeyState(key) < 0; }

struct SideCase {
  const char* name;
  std::vector<int> pressed;
  std::vector<int> down;  // queried keys that must be down; every other of kQueried must be up
};

const int kQueried[] = {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                        VK_MENU,  VK_LMENU,  VK_RMENU,  'A',        '7'};

class KeySideTest : public KeyStateTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(KeySideTest, GenericKeysAreDownWhenEitherSideIs) {
  const SideCase& c = GetParam();
  for (int key : c.pressed) platform::SetKeyState(key, true);
  for (int key : kQueried) {
    const bool expected = std::find(c.down.begin(), c.down.end(), key) != c.down.end();
    EXPECT_EQ(AsyncDown(key), expected) << c.name << " key " << key;
    EXPECT_EQ(GetKeyState(key) < 0, expected) << c.name << " key " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sides, KeySideTest,
    ::testing::Values(SideCase{"Nothing", {}, {}}, SideCase{"LeftControl", {VK_LCONTROL}, {VK_CONTROL, VK_LCONTROL}},
                      SideCase{"RightControl", {VK_RCONTROL}, {VK_CONTROL, VK_RCONTROL}},
                      SideCase{"GenericAltIsTheLeftOne", {VK_MENU}, {VK_MENU, VK_LMENU}},
                      SideCase{"ControlAndAlt", {VK_LCONTROL, VK_LMENU}, {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU}},
                      SideCase{"RightShiftAndLetter", {VK_RSHIFT, 'A'}, {VK_SHIFT, VK_RSHIFT, 'A'}},
                      SideCase{"Digit", {'7'}, {'7'}}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST_F(KeyStateTest, ReleaseAndTheDownValueOfEachCall) {
  platform::SetKeyState(VK_LCONTROL, true);
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LCONTROL)), 0x8000u);
  EXPECT_EQ(GetKeyState(VK_LCONTROL) & 0x8000, 0x8000);
  platform::SetKeyState(VK_LCONTROL, false);
  EXPECT_EQ(GetAsyncKeyState(VK_LCONTROL), 0);
  EXPECT_FALSE(AsyncDown(VK_CONTROL));
}

TEST_F(KeyStateTest, EveryPressFlipsTheToggle) {
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
  platform::SetKeyState(VK_CAPITAL, true);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  platform::SetKeyState(VK_CAPITAL, true);  // held down: no new press
  platform::SetKeyState(VK_CAPITAL, false);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "up and toggled on";
  EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 0) << "the asynchronous state has no toggle";
  platform::SetKeyState(VK_CAPITAL, true);
  platform::SetKeyState(VK_CAPITAL, false);
  EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
}

TEST_F(KeyStateTest, KeysOutsideTheRangeAreIgnored) {
  for (int key : {0, 255, 256, -1, 0x10000}) {
    platform::SetKeyState(key, true);
    EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
    EXPECT_EQ(GetKeyState(key), 0) << key;
  }
}

}  // namespace
