// The cursor's place: where it was last put, as a popup menu shown at the cursor finds it.
#include <gtest/gtest.h>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Cursor.h"

namespace {

TEST(Cursor, IsWhereItWasLastPut) {
  ASSERT_TRUE(SetCursorPos(640, -12));
  POINT point{};
  ASSERT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(point.x, 640);
  EXPECT_EQ(point.y, -12);
  SetCursorPos(0, 0);
  EXPECT_FALSE(GetCursorPos(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
