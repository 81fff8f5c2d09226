#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/kernel/Memory.h"
#include "platform/com/Stream.h"

namespace {

// Releases a stream at the end of a test.
struct StreamRef {
  IStream* p = nullptr;
  ~StreamRef() {
    if (p != nullptr) p->Release();
  }
  IStream* operator->() const { return p; }
};

LARGE_INTEGER Offset(LONGLONG value) {
  LARGE_INTEGER li;
  li.QuadPart = value;
  return li;
}

ULARGE_INTEGER Size(ULONGLONG value) {
  ULARGE_INTEGER li;
  li.QuadPart = value;
  return li;
}

ULONGLONG SeekTo(IStream* stream, LONGLONG move, DWORD origin) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(Offset(move), origin, &position), S_OK);
  return position.QuadPart;
}

std::vector<BYTE> Pattern(size_t count) {
  std::vector<BYTE> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
  return bytes;
}

// Both kinds of memory stream, so the shared behaviour is checked on each.
enum class Kind { HGlobal, MemStream };

IStream* NewStream(Kind kind) {
  if (kind == Kind::MemStream) return SHCreateMemStream(nullptr, 0);
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

class MemoryStreamTest : public ::testing::TestWithParam<Kind> {};

TEST_P(MemoryStreamTest, EmptyStreamHasNoBytes) {
  StreamRef s{NewStream(GetParam())};
  ASSERT_NE(s.p, nullptr);
  STATSTG stat;
  ASSERT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 0u);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  EXPECT_EQ(stat.pwcsName, nullptr);
  BYTE buffer[4] = {9, 9, 9, 9};
  ULONG read = 99;
  const HRESULT hr = s->Read(buffer, sizeof buffer, &read);
  EXPECT_EQ(hr, GetParam() == Kind::HGlobal ? S_OK : S_FALSE);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_END), 0u);
}

TEST_P(MemoryStreamTest, LargeWriteReadsBackInChunks) {
  StreamRef s{NewStream(GetParam())};
  const std::vector<BYTE> data = Pattern(5 * 1024 * 1024 + 17);
  ULONG written = 0;
  ASSERT_EQ(s->Write(data.data(), static_cast<ULONG>(data.size()), &written), S_OK);
  EXPECT_EQ(written, data.size());
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), data.size());
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_SET), 0u);
  std::vector<BYTE> back;
  std::vector<BYTE> chunk(65521);
  for (;;) {
    ULONG read = 0;
    ASSERT_TRUE(SUCCEEDED(s->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &read)));
    if (read == 0) break;
    back.insert(back.end(), chunk.begin(), chunk.begin() + read);
  }
  EXPECT_EQ(back, data);
}

TEST_P(MemoryStreamTest, SeekOriginsAndBounds) {
  StreamRef s{NewStream(GetParam())};
  const std::vector<BYTE> data = Pattern(100);
  ASSERT_EQ(s->Write(data.data(), 100, nullptr), S_OK);
  EXPECT_EQ(SeekTo(s.p, 10, STREAM_SEEK_SET), 10u);
  EXPECT_EQ(SeekTo(s.p, 5, STREAM_SEEK_CUR), 15u);
  EXPECT_EQ(SeekTo(s.p, -20, STREAM_SEEK_END), 80u);
  BYTE b = 0;
  ASSERT_EQ(s->Read(&b, 1, nullptr), S_OK);
  EXPECT_EQ(b, data[80]);

  ULARGE_INTEGER position{};
  EXPECT_EQ(s->Seek(Offset(-1), STREAM_SEEK_SET, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(Offset(-200), STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(Offset(0), 7, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(Offset(INT64_MAX), STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), 81u) << "a failed seek leaves the position";
  EXPECT_EQ(s->Seek(Offset(3), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), 3u);
}

TEST_P(MemoryStreamTest, WriteBehindTheEndFillsTheGapWithZeros) {
  StreamRef s{NewStream(GetParam())};
  ASSERT_EQ(s->Write("ab", 2, nullptr), S_OK);
  SeekTo(s.p, 6, STREAM_SEEK_SET);
  ASSERT_EQ(s->Write("z", 1, nullptr), S_OK);
  SeekTo(s.p, 0, STREAM_SEEK_SET);
  char back[8] = {};
  ULONG read = 0;
  s->Read(back, sizeof back, &read);
  ASSERT_EQ(read, 7u);
  EXPECT_EQ(std::memcmp(back, "ab\0\0\0\0z", 7), 0);
}

TEST_P(MemoryStreamTest, SetSizeTruncatesAndExtends) {
  StreamRef s{NewStream(GetParam())};
  ASSERT_EQ(s->Write("abcdef", 6, nullptr), S_OK);
  ASSERT_EQ(s->SetSize(Size(3)), S_OK);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_END), 3u);
  ASSERT_EQ(s->SetSize(Size(5)), S_OK);
  SeekTo(s.p, 0, STREAM_SEEK_SET);
  char back[5] = {1, 1, 1, 1, 1};
  s->Read(back, 5, nullptr);
  EXPECT_EQ(std::memcmp(back, "abc\0\0", 5), 0);
  EXPECT_EQ(s->SetSize(Size(kMaxMemoryStreamBytes + 1)), STG_E_MEDIUMFULL);
}

TEST_P(MemoryStreamTest, WritePastTheCapFailsAndKeepsTheData) {
  StreamRef s{NewStream(GetParam())};
  ASSERT_EQ(s->Write("abc", 3, nullptr), S_OK);
  SeekTo(s.p, static_cast<LONGLONG>(kMaxMemoryStreamBytes) - 1, STREAM_SEEK_SET);
  ULONG written = 5;
  EXPECT_EQ(s->Write("xy", 2, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_END), 3u);
}

TEST_P(MemoryStreamTest, NullPointersAreRefused) {
  StreamRef s{NewStream(GetParam())};
  ULONG n = 0;
  EXPECT_EQ(s->Read(nullptr, 1, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Write(nullptr, 1, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->Clone(nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(s->QueryInterface(IID_IStream, nullptr), E_POINTER);
  STATSTG stat;
  EXPECT_EQ(s->Stat(&stat, 0x10), STG_E_INVALIDFLAG);
}

TEST_P(MemoryStreamTest, QueryInterfaceAnswersTheStreamInterfacesOnly) {
  StreamRef s{NewStream(GetParam())};
  for (const IID& iid : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
    void* object = nullptr;
    ASSERT_EQ(s->QueryInterface(iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(s.p));
    EXPECT_EQ(s->Release(), 1u);
  }
  const IID other = {0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(s->QueryInterface(other, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(s->AddRef(), 2u);
  EXPECT_EQ(s->Release(), 1u);
}

TEST_P(MemoryStreamTest, CloneSharesBytesWithItsOwnPosition) {
  StreamRef s{NewStream(GetParam())};
  ASSERT_EQ(s->Write("hello", 5, nullptr), S_OK);
  SeekTo(s.p, 1, STREAM_SEEK_SET);
  StreamRef c;
  ASSERT_EQ(s->Clone(&c.p), S_OK);
  EXPECT_EQ(SeekTo(c.p, 0, STREAM_SEEK_CUR), 1u);
  SeekTo(c.p, 0, STREAM_SEEK_END);
  ASSERT_EQ(c->Write("!", 1, nullptr), S_OK);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), 1u);
  char back[6] = {};
  ULONG read = 0;
  s->Read(back, 6, &read);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(std::memcmp(back, "ello!", 5), 0);
}

TEST_P(MemoryStreamTest, CopyToMovesBytesAndBothPositions) {
  StreamRef s{NewStream(GetParam())};
  StreamRef t{NewStream(GetParam())};
  const std::vector<BYTE> data = Pattern(200000);
  ASSERT_EQ(s->Write(data.data(), static_cast<ULONG>(data.size()), nullptr), S_OK);
  SeekTo(s.p, 1000, STREAM_SEEK_SET);
  ULARGE_INTEGER read{}, written{};
  ASSERT_EQ(s->CopyTo(t.p, Size(150000), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 150000u);
  EXPECT_EQ(written.QuadPart, 150000u);
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), 151000u);
  ASSERT_EQ(s->CopyTo(t.p, Size(1u << 30), &read, &written), S_OK) << "a count beyond the end copies the rest";
  EXPECT_EQ(read.QuadPart, 49000u);
  SeekTo(t.p, 0, STREAM_SEEK_SET);
  std::vector<BYTE> back(199000);
  ULONG got = 0;
  t->Read(back.data(), static_cast<ULONG>(back.size()), &got);
  ASSERT_EQ(got, back.size());
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 1000));
}

TEST_P(MemoryStreamTest, ClonesWriteFromSeveralThreads) {
  StreamRef s{NewStream(GetParam())};
  constexpr int kThreads = 4;
  constexpr int kWrites = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    IStream* clone = nullptr;
    ASSERT_EQ(s->Clone(&clone), S_OK);
    threads.emplace_back([clone, t] {
      const BYTE mark = static_cast<BYTE>('A' + t);
      for (int i = 0; i < kWrites; ++i) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(t) * kWrites + i;
        clone->Seek(at, STREAM_SEEK_SET, nullptr);
        clone->Write(&mark, 1, nullptr);
      }
      clone->Release();
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<BYTE> back(kThreads * kWrites);
  ULONG got = 0;
  SeekTo(s.p, 0, STREAM_SEEK_SET);
  s->Read(back.data(), static_cast<ULONG>(back.size()), &got);
  ASSERT_EQ(got, back.size());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) ASSERT_EQ(back[t * kWrites + i], 'A' + t);
  }
}

INSTANTIATE_TEST_SUITE_P(BothStreams, MemoryStreamTest, ::testing::Values(Kind::HGlobal, Kind::MemStream));

TEST(CreateStreamOnHGlobalTest, RefusesWhatThisLayerCannotDo) {
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
  IStream* stream = reinterpret_cast<IStream*>(1);
  int memory = 0;
  EXPECT_EQ(CreateStreamOnHGlobal(&memory, TRUE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
}

TEST(SHCreateMemStreamTest, StartsWithACopyOfTheBuffer) {
  std::vector<BYTE> init = Pattern(1000);
  StreamRef s{SHCreateMemStream(init.data(), static_cast<UINT>(init.size()))};
  ASSERT_NE(s.p, nullptr);
  init[0] ^= 0xFF;
  EXPECT_EQ(SeekTo(s.p, 0, STREAM_SEEK_CUR), 0u);
  std::vector<BYTE> back(1001);
  ULONG got = 0;
  EXPECT_EQ(s->Read(back.data(), static_cast<ULONG>(back.size()), &got), S_FALSE);
  ASSERT_EQ(got, 1000u);
  EXPECT_EQ(back[0], static_cast<BYTE>(init[0] ^ 0xFF));
  EXPECT_TRUE(std::equal(init.begin() + 1, init.end(), back.begin() + 1));
  EXPECT_EQ(SHCreateMemStream(nullptr, 5), nullptr);
}

TEST(CoTaskMemTest, AllocReallocFree) {
  auto* block = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(CoTaskMemRealloc(block, 100000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr);
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr);
  CoTaskMemFree(empty);
  CoTaskMemFree(nullptr);
}

}  // namespace
