#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/Stream.h"
#include "platform/kernel/GlobalMemory.h"

namespace {

std::string Contents(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  if (size == 0) return std::string();
  const auto* bytes = static_cast<const char*>(GlobalLock(block));
  std::string contents(bytes, size);
  GlobalUnlock(block);
  return contents;
}

HGLOBAL BlockWith(const std::string& contents) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, contents.size());
  std::memcpy(GlobalLock(block), contents.data(), contents.size());
  GlobalUnlock(block);
  return block;
}

std::string ReadAll(IStream* stream) {
  std::string bytes(64, '\0');
  ULONG read = 0;
  EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
  bytes.resize(read);
  return bytes;
}

TEST(HGlobalStreamTest, StreamsTheBlockItIsGiven) {
  HGLOBAL block = BlockWith("hello world");
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &stream), S_OK);
  EXPECT_EQ(ReadAll(stream), "hello world");
  HGLOBAL under = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &under), S_OK);
  EXPECT_EQ(under, block);

  LARGE_INTEGER at{};
  at.QuadPart = 6;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("there, you", 10, &written), S_OK);
  EXPECT_EQ(Contents(block), "hello there, you");
  ULARGE_INTEGER size{};
  size.QuadPart = 5;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(GlobalSize(block), 5u);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);

  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(Contents(block), "hello") << "without deleteOnRelease the block outlives the stream";
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(HGlobalStreamTest, DeleteOnReleaseFreesTheBlockWithTheLastClone) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("abc", 3, &written), S_OK);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
  EXPECT_EQ(Contents(block), "abc");
  IStream* clone = nullptr;
  ASSERT_EQ(stream->Clone(&clone), S_OK);
  HGLOBAL cloneBlock = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(clone, &cloneBlock), S_OK);
  EXPECT_EQ(cloneBlock, block);

  stream->Release();
  EXPECT_EQ(GlobalSize(block), 3u) << "the clone still stands on the block";
  clone->Release();
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalFree(block), block) << "the block is gone";
}

TEST(HGlobalStreamTest, NewBlockWithoutDeleteOnReleaseIsTheCallersToFree) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("kept", 4, &written), S_OK);
  HGLOBAL block = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
  stream->Release();
  EXPECT_EQ(Contents(block), "kept");
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(HGlobalStreamTest, OnlyHGlobalStreamsHaveABlock) {
  IStream* other = SHCreateMemStream(nullptr, 0);
  ASSERT_NE(other, nullptr);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(GetHGlobalFromStream(other, &block), E_INVALIDARG);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(GetHGlobalFromStream(nullptr, &block), E_INVALIDARG);
  EXPECT_EQ(GetHGlobalFromStream(other, nullptr), E_INVALIDARG);
  other->Release();
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 1);
  GlobalFree(freed);
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(freed, TRUE, &stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
}

TEST(HGlobalStreamTest, LockedBlockDoesNotMove) {
  HGLOBAL block = BlockWith("abcd");
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &stream), S_OK);
  const void* locked = GlobalLock(block);
  ASSERT_NE(locked, nullptr);
  LARGE_INTEGER end{};
  ASSERT_EQ(stream->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
  const std::string more(1 << 20, 'x');
  ULONG written = 1;
  EXPECT_EQ(stream->Write(more.data(), static_cast<ULONG>(more.size()), &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  ULARGE_INTEGER size{};
  size.QuadPart = more.size();
  EXPECT_EQ(stream->SetSize(size), STG_E_MEDIUMFULL);
  EXPECT_EQ(GlobalLock(block), locked);
  GlobalUnlock(block);
  GlobalUnlock(block);
  ASSERT_EQ(stream->Write(more.data(), static_cast<ULONG>(more.size()), &written), S_OK);
  EXPECT_EQ(GlobalSize(block), 4 + more.size());
  stream->Release();
}

}  // namespace
