#include <gtest/gtest.h>

#include <string>

#include "CountedObject.h"
#include "platform/com/ComPtr.h"

namespace {

VARIANT Text(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

TEST(VariantTest, ClearFreesTheStringAndReleasesTheInterface) {
  bool gone = false;
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  object.pdispVal = new CountedObject(&gone);
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &object), S_OK);
  EXPECT_EQ(VariantClear(&object), S_OK);
  EXPECT_EQ(object.vt, VT_EMPTY);
  EXPECT_FALSE(gone);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_TRUE(gone);

  VARIANT text = Text(u"owned");
  VARIANT textCopy;
  VariantInit(&textCopy);
  ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
  EXPECT_NE(textCopy.bstrVal, text.bstrVal);
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(BstrView(textCopy.bstrVal), u"owned");
  EXPECT_EQ(VariantClear(&textCopy), S_OK);
}

TEST(VariantTest, CopyOntoItselfAndOverAnOldValue) {
  VARIANT text = Text(u"same");
  EXPECT_EQ(VariantCopy(&text, &text), S_OK);
  EXPECT_EQ(BstrView(text.bstrVal), u"same");
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 7;
  EXPECT_EQ(VariantCopy(&text, &number), S_OK);
  EXPECT_EQ(text.vt, VT_I4);
  EXPECT_EQ(text.lVal, 7);
}

TEST(VariantTest, UnknownKindIsRefused) {
  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x7F;
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  VARIANT copy;
  VariantInit(&copy);
  EXPECT_EQ(VariantCopy(&copy, &odd), DISP_E_BADVARTYPE);
}

TEST(VariantTest, ByteArraysAreCopiedDeeply) {
  VARIANT bytes;
  VariantInit(&bytes);
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  BYTE* data = nullptr;
  SafeArrayAccessData(bytes.parray, reinterpret_cast<void**>(&data));
  data[0] = 1, data[1] = 2, data[2] = 3;
  SafeArrayUnaccessData(bytes.parray);
  CComVariant copy(bytes);
  EXPECT_EQ(VariantClear(&bytes), S_OK);
  ASSERT_EQ(copy.vt, VT_ARRAY | VT_UI1);
  SafeArrayAccessData(copy.parray, reinterpret_cast<void**>(&data));
  EXPECT_EQ(data[2], 3);
  SafeArrayUnaccessData(copy.parray);
}

// One conversion: the source, the flags, the kind asked for, and the expected result (text for VT_BSTR, a number
// otherwise).
struct ChangeRow {
  CComVariant source;
  USHORT flags;
  VARTYPE type;
  HRESULT result;
  std::u16string text;
  LONGLONG number;
};

class VariantChangeTypeTest : public testing::TestWithParam<ChangeRow> {};

TEST_P(VariantChangeTypeTest, Converts) {
  const ChangeRow& row = GetParam();
  CComVariant target;
  const HRESULT hr = VariantChangeType(&target, &row.source, row.flags, row.type);
  ASSERT_EQ(hr, row.result);
  if (FAILED(hr)) {
    EXPECT_EQ(target.vt, VT_EMPTY);
    return;
  }
  ASSERT_EQ(target.vt, row.type);
  switch (row.type) {
    case VT_BSTR: EXPECT_EQ(BstrView(target.bstrVal), row.text); break;
    case VT_BOOL: EXPECT_EQ(target.boolVal, static_cast<VARIANT_BOOL>(row.number)); break;
    case VT_I2: EXPECT_EQ(target.iVal, row.number); break;
    case VT_I4: EXPECT_EQ(target.lVal, row.number); break;
    case VT_UI1: EXPECT_EQ(target.bVal, row.number); break;
    case VT_UI4: EXPECT_EQ(target.ulVal, row.number); break;
    case VT_I8: EXPECT_EQ(target.llVal, row.number); break;
    case VT_R8: EXPECT_EQ(target.dblVal, static_cast<double>(row.number)); break;
    default: FAIL() << "no check for kind " << row.type;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, VariantChangeTypeTest,
    testing::Values(ChangeRow{CComVariant(42), 0, VT_BSTR, S_OK, u"42", 0},
                    ChangeRow{CComVariant(-7), 0, VT_BSTR, S_OK, u"-7", 0},
                    ChangeRow{CComVariant(static_cast<LONGLONG>(-9000000000LL)), 0, VT_BSTR, S_OK, u"-9000000000", 0},
                    ChangeRow{CComVariant(4000000000u), 0, VT_BSTR, S_OK, u"4000000000", 0},
                    ChangeRow{CComVariant(static_cast<SHORT>(-3)), 0, VT_BSTR, S_OK, u"-3", 0},
                    ChangeRow{CComVariant(1.5), 0, VT_BSTR, S_OK, u"1.5", 0},
                    ChangeRow{CComVariant(true), 0, VT_BSTR, S_OK, u"-1", 0},
                    ChangeRow{CComVariant(false), 0, VT_BSTR, S_OK, u"0", 0},
                    ChangeRow{CComVariant(true), VARIANT_ALPHABOOL, VT_BSTR, S_OK, u"True", 0},
                    ChangeRow{CComVariant(), 0, VT_BSTR, S_OK, u"", 0},
                    ChangeRow{CComVariant(u" 123 "), 0, VT_I4, S_OK, u"", 123},
                    ChangeRow{CComVariant(u"-5"), 0, VT_I2, S_OK, u"", -5},
                    ChangeRow{CComVariant(u"2.5"), 0, VT_I4, S_OK, u"", 2},
                    ChangeRow{CComVariant(u"3.5"), 0, VT_I4, S_OK, u"", 4},
                    ChangeRow{CComVariant(u"abc"), 0, VT_I4, DISP_E_TYPEMISMATCH, u"", 0},
                    ChangeRow{CComVariant(u""), 0, VT_I4, DISP_E_TYPEMISMATCH, u"", 0},
                    ChangeRow{CComVariant(u"70000"), 0, VT_I2, DISP_E_OVERFLOW, u"", 0},
                    ChangeRow{CComVariant(u"-1"), 0, VT_UI4, DISP_E_OVERFLOW, u"", 0},
                    ChangeRow{CComVariant(300), 0, VT_UI1, DISP_E_OVERFLOW, u"", 0},
                    ChangeRow{CComVariant(200), 0, VT_UI1, S_OK, u"", 200},
                    ChangeRow{CComVariant(u"True"), 0, VT_BOOL, S_OK, u"", VARIANT_TRUE},
                    ChangeRow{CComVariant(u"false"), 0, VT_BOOL, S_OK, u"", VARIANT_FALSE},
                    ChangeRow{CComVariant(u"2"), 0, VT_BOOL, S_OK, u"", VARIANT_TRUE},
                    ChangeRow{CComVariant(u"maybe"), 0, VT_BOOL, DISP_E_TYPEMISMATCH, u"", 0},
                    ChangeRow{CComVariant(0), 0, VT_BOOL, S_OK, u"", VARIANT_FALSE},
                    ChangeRow{CComVariant(true), 0, VT_I4, S_OK, u"", -1},
                    ChangeRow{CComVariant(u"12345678901"), 0, VT_I8, S_OK, u"", 12345678901LL},
                    ChangeRow{CComVariant(u"8"), 0, VT_R8, S_OK, u"", 8}));

TEST(VariantTest, NullConvertsToNothingButItself) {
  CComVariant null;
  null.vt = VT_NULL;
  CComVariant target;
  EXPECT_EQ(VariantChangeType(&target, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&target, &null, 0, VT_NULL), S_OK);
  EXPECT_EQ(target.vt, VT_NULL);
}

TEST(VariantTest, ChangeTypeInPlaceFreesTheOldString) {
  CComVariant value(u"17");
  ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 17);
}

TEST(VariantTest, InterfacesConvertBetweenTheirKindsOnly) {
  bool gone = false;
  CComVariant dispatch(static_cast<IDispatch*>(new CountedObject(&gone)));
  dispatch.pdispVal->Release();
  CComVariant unknown;
  ASSERT_EQ(VariantChangeType(&unknown, &dispatch, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(unknown.vt, VT_UNKNOWN);
  CComVariant text;
  EXPECT_EQ(VariantChangeType(&text, &dispatch, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(unknown.Clear(), S_OK);
  EXPECT_EQ(dispatch.Clear(), S_OK);
  EXPECT_TRUE(gone);
}

}  // namespace
