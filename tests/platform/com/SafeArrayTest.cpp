#include <gtest/gtest.h>

#include "CountedObject.h"
#include "platform/com/SafeArray.h"

namespace {

TEST(SafeArrayTest, ByteVectorHasBoundsAndZeroedData) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 5);
  ASSERT_NE(array, nullptr);
  LONG low = -1, high = -1;
  EXPECT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 4);
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &high), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetDim(array), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
  VARTYPE type = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
  EXPECT_EQ(type, VT_UI1);
  BYTE* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i], 0);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, EmptyVectorAndOffsetBounds) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 1, 0);
  ASSERT_NE(array, nullptr);
  LONG high = 99;
  EXPECT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
  EXPECT_EQ(high, 0);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  EXPECT_EQ(SafeArrayCreateVector(VT_NULL, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0x7FFFFFFF), nullptr);
}

TEST(SafeArrayTest, DestroyFreesStringsInterfacesAndVariants) {
  bool gone = false;
  auto* object = new CountedObject(&gone);
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  VARIANT* items = nullptr;
  ASSERT_EQ(SafeArrayAccessData(variants, reinterpret_cast<void**>(&items)), S_OK);
  items[0].vt = VT_BSTR;
  items[0].bstrVal = SysAllocString(u"text");
  items[1].vt = VT_DISPATCH;
  items[1].pdispVal = object;
  SafeArrayUnaccessData(variants);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(variants, &copy), S_OK);
  EXPECT_EQ(object->References(), 2u);
  ASSERT_EQ(SafeArrayAccessData(copy, reinterpret_cast<void**>(&items)), S_OK);
  EXPECT_EQ(BstrView(items[0].bstrVal), u"text");
  SafeArrayUnaccessData(copy);

  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
  EXPECT_FALSE(gone);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_TRUE(gone);
}

TEST(SafeArrayTest, StringVectorCopiesAreIndependent) {
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
  BSTR* items = nullptr;
  ASSERT_EQ(SafeArrayAccessData(strings, reinterpret_cast<void**>(&items)), S_OK);
  items[0] = SysAllocString(u"one");
  SafeArrayUnaccessData(strings);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(strings, &copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(strings), S_OK);
  ASSERT_EQ(SafeArrayAccessData(copy, reinterpret_cast<void**>(&items)), S_OK);
  EXPECT_EQ(BstrView(items[0]), u"one");
  SafeArrayUnaccessData(copy);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

}  // namespace
