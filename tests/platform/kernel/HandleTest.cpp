// The handle table: handle values, lookup by type, closing, and objects that outlive a close while in use.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/kernel/Handle.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Counts its own destruction.
class Tracked : public platform::KernelObject {
 public:
  explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
  ~Tracked() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

class Other : public platform::KernelObject {};

// Closed by a function of its own, like a find search.
class OwnClose : public platform::KernelObject {
 public:
  bool ClosesWithCloseHandle() const override { return false; }
};

TEST(HandleTable, HandlesAreDistinctMultiplesOfFour) {
  int destroyed = 0;
  std::set<HANDLE> seen;
  for (int i = 0; i < 50; ++i) {
    const HANDLE handle = platform::InsertHandle(std::make_shared<Tracked>(&destroyed));
    EXPECT_NE(handle, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(handle) % 4, 0u);
    EXPECT_TRUE(seen.insert(handle).second);
  }
  for (const HANDLE handle : seen) EXPECT_TRUE(CloseHandle(handle));
  EXPECT_EQ(destroyed, 50);
  int again = 0;
  const HANDLE next = platform::InsertHandle(std::make_shared<Tracked>(&again));
  EXPECT_EQ(seen.count(next), 0u) << "handle values are not reused";
  EXPECT_TRUE(CloseHandle(next));
}

TEST(HandleTable, CloseRefusesWhatIsNoHandle) {
  int destroyed = 0;
  const HANDLE handle = platform::InsertHandle(std::make_shared<Tracked>(&destroyed));
  ASSERT_TRUE(CloseHandle(handle));
  for (const HANDLE bad : {handle, static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x7777770)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(platform::LookupHandle(INVALID_HANDLE_VALUE), nullptr);
  EXPECT_EQ(platform::LookupHandle(nullptr), nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST(HandleTable, LookupChecksTheType) {
  int destroyed = 0;
  const HANDLE handle = platform::InsertHandle(std::make_shared<Tracked>(&destroyed));
  EXPECT_NE(platform::ObjectFromHandle<Tracked>(handle), nullptr);
  SetLastError(0);
  EXPECT_EQ(platform::ObjectFromHandle<Other>(handle), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(platform::CloseHandleOf<Other>(handle));
  EXPECT_TRUE(platform::CloseHandleOf<Tracked>(handle));
  EXPECT_EQ(destroyed, 1);
}

TEST(HandleTable, ObjectInUseOutlivesItsHandle) {
  int destroyed = 0;
  const HANDLE handle = platform::InsertHandle(std::make_shared<Tracked>(&destroyed));
  std::shared_ptr<Tracked> inUse = platform::ObjectFromHandle<Tracked>(handle);
  ASSERT_TRUE(CloseHandle(handle));
  EXPECT_EQ(platform::LookupHandle(handle), nullptr);
  EXPECT_EQ(destroyed, 0);
  inUse.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(HandleTable, ObjectsWithTheirOwnCloseRefuseCloseHandle) {
  const HANDLE handle = platform::InsertHandle(std::make_shared<OwnClose>());
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(platform::CloseHandleOf<OwnClose>(handle));
}

}  // namespace
