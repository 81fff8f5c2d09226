// The call-long loan of an interface pointer to the central object's host-pointer slot.
#include <gtest/gtest.h>

#include "qsa/core/ComAttach.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::CountingHost;

TEST(RkQsaComAttachTest, LentPointerStandsInTheSlotAndTheOwnComesBackWithBothCountsUnchanged) {
  CountingHost own;
  CountingHost lent;
  own.refs = 1;  // the slot's reference
  lent.refs = 1;  // the caller's reference
  IUnknown* slot = &own;
  {
    CComAttach attach(&slot, &lent);
    EXPECT_EQ(slot, &lent);
    EXPECT_EQ(own.refs, 1) << "the helper's reference stands for the slot's";
    EXPECT_EQ(lent.refs, 1) << "no reference is added to the lent pointer";
  }
  EXPECT_EQ(slot, &own);
  EXPECT_EQ(own.refs, 1);
  EXPECT_EQ(lent.refs, 1);
}

TEST(RkQsaComAttachTest, AnEmptySlotStaysEmptyAfterTheLoan) {
  for (const bool lendNull : {false, true}) {
    CountingHost lent;
    IUnknown* slot = nullptr;
    {
      CComAttach attach(&slot, lendNull ? nullptr : &lent);
      EXPECT_EQ(slot, lendNull ? nullptr : &lent);
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(lent.refs, 0);
  }
}

}  // namespace
