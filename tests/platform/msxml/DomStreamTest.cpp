#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/kernel/GlobalMemory.h"
#include "tests/platform/msxml/MsxmlFixture.h"

namespace {

class DomStreamTest : public MsxmlTest {
 protected:
  // A stream that frees its block, over a block holding bytes, at its start.
  static CComPtr<IStream> StreamOver(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    EXPECT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
    return stream;
  }
  static HRESULT Load(IXMLDOMDocument* document, IStream* stream, VARIANT_BOOL* ok) {
    return document->load(CComVariant(static_cast<IUnknown*>(stream)), ok);
  }
};

// A stream whose reads fail after its first bytes.
class BrokenStream final : public ComObject<BrokenStream, Answers<ISequentialStream>, ISequentialStream> {
 public:
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    if (m_done) return STG_E_READFAULT;
    m_done = true;
    const ULONG size = std::min<ULONG>(count, 5);
    std::memcpy(buffer, "<root", size);
    *read = size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_WRITEFAULT; }

 private:
  bool m_done = false;
};

TEST_F(DomStreamTest, LoadsWhatTheStreamHolds) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  CComPtr<IStream> stream = StreamOver("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>Gr\xC3\xBC\xC3\x9F" "e</a></r>");
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(Load(document, stream, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(Text(Select(document, u"r/a")), u"Gr\u00FC\u00DFe");
}

TEST_F(DomStreamTest, TruncatedStreamIsAParseError) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<before/>"));
  CComPtr<IStream> stream = StreamOver("<r><a>text</a><b>mo");
  VARIANT_BOOL ok = VARIANT_TRUE;
  ASSERT_EQ(Load(document, stream, &ok), S_FALSE);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_NE(ErrorCode(document), 0);
  EXPECT_EQ(Xml(document), u"");
}

TEST_F(DomStreamTest, FailingReadFailsTheLoad) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  BrokenStream* broken = new BrokenStream();
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(document->load(CComVariant(static_cast<IUnknown*>(static_cast<ISequentialStream*>(broken))), &ok),
            STG_E_READFAULT);
  EXPECT_EQ(ok, VARIANT_FALSE);
  broken->Release();
}

TEST_F(DomStreamTest, SavedDocumentLoadsBackFromTheSameStream) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r><a x=\"1\">\u20AC</a></r>"));
  CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(document->save(CComVariant(static_cast<IUnknown*>(stream.p))), S_OK);
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  CComPtr<IXMLDOMDocument2> again = PreparedDocument();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(Load(again, stream, &ok), S_OK);
  EXPECT_EQ(Text(Select(again, u"r/a")), u"\u20AC");
}

}  // namespace
