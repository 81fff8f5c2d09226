#include <gtest/gtest.h>

#include <utility>

#include "CountedObject.h"
#include "platform/com/ComPtr.h"

namespace {

TEST(CComPtrTest, CountsReferencesThroughCopiesMovesAndRelease) {
  bool gone = false;
  auto* raw = new CountedObject(&gone);
  {
    CComPtr<IDispatch> first(raw);
    raw->Release();
    EXPECT_EQ(raw->References(), 1u);
    CComPtr<IDispatch> second = first;
    EXPECT_EQ(raw->References(), 2u);
    CComPtr<IDispatch> third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(raw->References(), 2u);
    third = first;
    EXPECT_EQ(raw->References(), 2u);
    third.Release();
    EXPECT_EQ(raw->References(), 1u);
  }
  EXPECT_TRUE(gone);
}

TEST(CComPtrTest, AttachDetachCopyToAndAddressOf) {
  bool gone = false;
  CComPtr<IDispatch> pointer;
  pointer.Attach(new CountedObject(&gone));
  IDispatch* copy = nullptr;
  EXPECT_EQ(pointer.CopyTo(&copy), S_OK);
  IDispatch* detached = pointer.Detach();
  EXPECT_FALSE(pointer);
  EXPECT_EQ(detached, copy);
  copy->Release();
  *&pointer = detached;
  EXPECT_FALSE(gone);
  // Taking the address again releases what the pointer held.
  IDispatch** slot = &pointer;
  EXPECT_EQ(*slot, nullptr);
  EXPECT_TRUE(gone);
}

TEST(CComPtrTest, QueryInterfaceAndIdentity) {
  bool gone = false;
  CComPtr<IDispatch> dispatch;
  dispatch.Attach(new CountedObject(&gone));
  CComPtr<IUnknown> unknown;
  EXPECT_EQ(dispatch.QueryInterface(&unknown.p), S_OK);
  EXPECT_TRUE(dispatch.IsEqualObject(unknown));
  CComQIPtr<IDispatch> asked(unknown);
  EXPECT_TRUE(asked);
  CComQIPtr<IStream> none(unknown);
  EXPECT_FALSE(none);
  CComPtr<IStream> stream;
  EXPECT_EQ(dispatch.QueryInterface(&stream.p), E_NOINTERFACE);
}

TEST(CComBSTRTest, OwnsCopiesAndAppends) {
  CComBSTR text(u"Grüß");
  EXPECT_EQ(text.Length(), 4u);
  CComBSTR copy = text;
  EXPECT_NE(static_cast<BSTR>(copy), static_cast<BSTR>(text));
  EXPECT_TRUE(copy == text);
  copy.Append(u" dich");
  copy.Append(u'!');
  EXPECT_TRUE(copy == u"Grüß dich!");
  BSTR out = nullptr;
  EXPECT_EQ(copy.CopyTo(&out), S_OK);
  EXPECT_EQ(BstrView(out), u"Grüß dich!");
  SysFreeString(out);
  BSTR* slot = &copy;
  EXPECT_EQ(*slot, nullptr);
  *slot = SysAllocString(u"new");
  EXPECT_TRUE(copy == u"new");
  CComBSTR empty;
  EXPECT_TRUE(!empty);
  EXPECT_TRUE(empty == u"");
  CComBSTR nul(std::u16string_view(u"a\0b", 3));
  EXPECT_EQ(nul.Length(), 3u);
}

TEST(CComVariantTest, KindsOfTheConstructors) {
  EXPECT_EQ(CComVariant().vt, VT_EMPTY);
  EXPECT_EQ(CComVariant(true).vt, VT_BOOL);
  EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
  EXPECT_EQ(CComVariant(5).vt, VT_I4);
  EXPECT_EQ(CComVariant(5u).vt, VT_UI4);
  EXPECT_EQ(CComVariant(static_cast<LONGLONG>(5)).vt, VT_I8);
  EXPECT_EQ(CComVariant(static_cast<BYTE>(5)).vt, VT_UI1);
  EXPECT_EQ(CComVariant(2.5).vt, VT_R8);
  CComVariant text(u"text");
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(BstrView(text.bstrVal), u"text");
}

TEST(CComVariantTest, HoldsAReferenceAndHandsItOver) {
  bool gone = false;
  auto* raw = new CountedObject(&gone);
  {
    CComVariant value(static_cast<IDispatch*>(raw));
    raw->Release();
    CComVariant copy = value;
    EXPECT_EQ(raw->References(), 2u);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(copy.Detach(&out), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(out.vt, VT_DISPATCH);
    CComVariant back;
    EXPECT_EQ(back.Attach(&out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(raw->References(), 2u);
  }
  EXPECT_TRUE(gone);
}

TEST(CComVariantTest, ChangeTypeInPlace) {
  CComVariant number(12);
  EXPECT_EQ(number.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(number.bstrVal), u"12");
  CComVariant target;
  EXPECT_EQ(target.ChangeType(VT_I2, &number), S_OK);
  EXPECT_EQ(target.iVal, 12);
}

}  // namespace
