#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qsa/base/Utf8Text.h"

namespace {

struct Utf8Case {
  std::string bytes;
  const char16_t* text;
};

class Utf8ToStringCases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToStringCases, Converts) {
  const std::string& bytes = GetParam().bytes;
  EXPECT_EQ(std::u16string(Utf8ToString(CStringA(bytes.data(), static_cast<int>(bytes.size()))).GetString()),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8ToStringCases,
                         ::testing::Values(Utf8Case{"\xC3\xA4", u"\u00E4"}, Utf8Case{"\xC3", u""}, Utf8Case{"", u""},
                                           Utf8Case{"plain", u"plain"}, Utf8Case{"\xF0\x9F\x98\x80!", u"\U0001F600!"},
                                           Utf8Case{"a\xF0\x9D\x84\x9E\xE2\x82\xAC", u"a\U0001D11E\u20AC"},
                                           Utf8Case{"\xED\xA0\x80", u""}, Utf8Case{"\xC0\xAF", u""},
                                           Utf8Case{"ok\xFF", u""}, Utf8Case{"\xF4\x90\x80\x80", u""}));

// A stream over a memory stream whose seeks or reads can be made to fail, or whose end can be made to lie far out.
struct FakeOptions {
  bool seekFails = false;
  bool readFails = false;
  ULONGLONG claimedEnd = 0;  // 0: the real end
};

class FakeStream final : public IStream {
 public:
  FakeStream(const std::string& bytes, FakeOptions options)
      : m_inner(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()))),
        m_options(options) {}
  ~FakeStream() { m_inner->Release(); }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Read(void* b, ULONG n, ULONG* r) override {
    return m_options.readFails ? STG_E_READFAULT : m_inner->Read(b, n, r);
  }
  HRESULT Write(const void* b, ULONG n, ULONG* w) override { return m_inner->Write(b, n, w); }
  HRESULT Seek(LARGE_INTEGER m, DWORD o, ULARGE_INTEGER* p) override {
    if (m_options.seekFails) return STG_E_INVALIDFUNCTION;
    if (o == STREAM_SEEK_END && m_options.claimedEnd != 0 && p != nullptr) {
      p->QuadPart = m_options.claimedEnd;
      return S_OK;
    }
    return m_inner->Seek(m, o, p);
  }
  HRESULT SetSize(ULARGE_INTEGER s) override { return m_inner->SetSize(s); }
  HRESULT CopyTo(IStream* t, ULARGE_INTEGER n, ULARGE_INTEGER* r, ULARGE_INTEGER* w) override {
    return m_inner->CopyTo(t, n, r, w);
  }
  HRESULT Commit(DWORD f) override { return m_inner->Commit(f); }
  HRESULT Revert() override { return m_inner->Revert(); }
  HRESULT LockRegion(ULARGE_INTEGER o, ULARGE_INTEGER n, DWORD t) override { return m_inner->LockRegion(o, n, t); }
  HRESULT UnlockRegion(ULARGE_INTEGER o, ULARGE_INTEGER n, DWORD t) override { return m_inner->UnlockRegion(o, n, t); }
  HRESULT Stat(STATSTG* s, DWORD f) override { return m_inner->Stat(s, f); }
  HRESULT Clone(IStream** c) override { return m_inner->Clone(c); }

 private:
  IStream* m_inner;
  FakeOptions m_options;
};

struct StreamRef {
  IStream* p;
  ~StreamRef() {
    if (p != nullptr) p->Release();
  }
};

IStream* StreamOf(const std::string& bytes) {
  return SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
}

ULONGLONG Position(IStream* stream) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  stream->Seek(zero, STREAM_SEEK_CUR, &position);
  return position.QuadPart;
}

TEST(ReadStreamBytesTest, CopiesTheWholeStreamWithTwoZerosBehind) {
  const std::string data("ab\0cd", 5);
  StreamRef stream{StreamOf(data)};
  LARGE_INTEGER middle;
  middle.QuadPart = 3;
  stream.p->Seek(middle, STREAM_SEEK_SET, nullptr);
  const std::unique_ptr<BYTE[]> block(ReadStreamBytes(stream.p));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), 7), std::string("ab\0cd\0\0", 7));
  EXPECT_EQ(Position(stream.p), 0u) << "a good read rewinds the stream";
}

TEST(ReadStreamBytesTest, EmptyStreamGivesTheTwoZeros) {
  StreamRef stream{StreamOf("")};
  const std::unique_ptr<BYTE[]> block(ReadStreamBytes(stream.p));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
}

TEST(ReadStreamBytesTest, FailuresOfTheStream) {
  EXPECT_EQ(ReadStreamBytes(nullptr), nullptr);
  FakeStream noSeek("abc", FakeOptions{.seekFails = true});
  EXPECT_EQ(ReadStreamBytes(&noSeek), nullptr);
  FakeStream noRead("abc", FakeOptions{.readFails = true});
  const std::unique_ptr<BYTE[]> block(ReadStreamBytes(&noRead));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), 5), std::string(5, '\0'));
}

TEST(ReadStreamBytesTest, StreamAboveTheCapGivesNull) {
  FakeStream huge("abc", FakeOptions{.claimedEnd = kMaxStreamBytes + 1});
  EXPECT_EQ(ReadStreamBytes(&huge), nullptr);
  FakeStream belowTheCap("abc", FakeOptions{.claimedEnd = 3});
  EXPECT_NE(std::unique_ptr<BYTE[]>(ReadStreamBytes(&belowTheCap)), nullptr);
}

TEST(ReadStreamTextTest, TextUpToTheFirstZeroByte) {
  StreamRef stream{
      StreamOf(std::string("Gr\xC3\xBC\xC3\x9F"
                           "e \xF0\x9F\x98\x80\0rest",
                           17))};
  EXPECT_EQ(std::u16string(ReadStreamText(stream.p).GetString()), u"Gr\u00FC\u00DFe \U0001F600");
}

TEST(ReadStreamTextTest, EmptyNullAndInvalidStreams) {
  StreamRef empty{StreamOf("")};
  EXPECT_TRUE(ReadStreamText(empty.p).IsEmpty());
  EXPECT_TRUE(ReadStreamText(nullptr).IsEmpty());
  StreamRef invalid{StreamOf("ok\xC3")};
  EXPECT_TRUE(ReadStreamText(invalid.p).IsEmpty());
}

TEST(ReadStreamTextTest, LargeStreamOfFourByteCharacters) {
  std::string bytes;
  std::u16string expected;
  for (int i = 0; i < 300000; ++i) {
    bytes += (i % 2) ? "\xF0\x9F\x98\x80" : "x\xE2\x82\xAC";
    expected += (i % 2) ? u"\U0001F600" : u"x\u20AC";
  }
  StreamRef stream{nullptr};
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p), S_OK);
  ASSERT_EQ(stream.p->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
  const CString text = ReadStreamText(stream.p);
  ASSERT_EQ(text.GetLength(), static_cast<int>(expected.size()));
  EXPECT_TRUE(std::u16string(text.GetString()) == expected);
}

}  // namespace
