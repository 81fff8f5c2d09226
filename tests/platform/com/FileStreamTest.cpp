#include "platform/com/FileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/kernel/Memory.h"
#include "platform/types/ErrorCodes.h"
#include "support/TempRoot.h"

namespace {

class FileStreamTest : public testing::Test {
 protected:
  std::string LinuxPath() const { return root_.DriveC() + "/stream.bin"; }
  void Plant(const std::string& bytes) const {
    std::filesystem::create_directories(root_.DriveC());
    std::ofstream(LinuxPath(), std::ios::binary) << bytes;
  }
  std::string OnDisk() const {
    std::ifstream in(LinuxPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists() const { return std::filesystem::exists(LinuxPath()); }

  testsupport::TempRoot root_;
  const WCHAR* path_ = u"C:\\stream.bin";
};

struct CreateCase {
  const char* name;
  DWORD mode;
  BOOL create;
  bool exists;
  bool opens;
  const char* contentAfter;  // null: no file afterwards
};

class FileStreamCreate : public FileStreamTest, public testing::WithParamInterface<CreateCase> {};

TEST_P(FileStreamCreate, FollowsTheModeAndTheCreateFlag) {
  const CreateCase& row = GetParam();
  if (row.exists) Plant("old");
  CComPtr<IStream> stream;
  const HRESULT hr = SHCreateStreamOnFileEx(path_, row.mode | STGM_READWRITE, 0, row.create, nullptr, &stream);
  EXPECT_EQ(SUCCEEDED(hr), row.opens) << std::hex << hr;
  EXPECT_EQ(stream != nullptr, row.opens);
  stream.Release();
  if (row.contentAfter == nullptr) {
    EXPECT_FALSE(Exists());
  } else {
    EXPECT_EQ(OnDisk(), row.contentAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileStreamCreate,
    testing::Values(CreateCase{"CreateReplacesAnExistingFile", STGM_CREATE, FALSE, true, true, ""},
                    CreateCase{"CreateMakesAMissingFile", STGM_CREATE, TRUE, false, true, ""},
                    CreateCase{"OpenKeepsAnExistingFile", STGM_FAILIFTHERE, FALSE, true, true, "old"},
                    CreateCase{"OpenOfAMissingFileFails", STGM_FAILIFTHERE, FALSE, false, false, nullptr},
                    CreateCase{"CreateNewOfAnExistingFileFails", STGM_FAILIFTHERE, TRUE, true, false, "old"},
                    CreateCase{"CreateNewMakesAMissingFile", STGM_FAILIFTHERE, TRUE, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileStreamTest, WritesSeeksSizesAndReadsTheFileItself) {
  CComPtr<IStream> stream;
  ASSERT_EQ(SHCreateStreamOnFileEx(path_, STGM_CREATE | STGM_READWRITE, 0, TRUE, nullptr, &stream), S_OK);
  ULONG done = 0;
  ASSERT_EQ(stream->Write("hello world", 11, &done), S_OK);
  EXPECT_EQ(done, 11u);
  ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(OnDisk(), "hello world");

  LARGE_INTEGER move{};
  move.QuadPart = 6;
  ULARGE_INTEGER position{};
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 6u);
  char buffer[16] = {};
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), S_FALSE);
  EXPECT_EQ(std::string(buffer, done), "world");

  ULARGE_INTEGER size{};
  size.QuadPart = 5;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  EXPECT_EQ(OnDisk(), "hello");
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
  ASSERT_NE(stat.pwcsName, nullptr);
  EXPECT_EQ(std::u16string(stat.pwcsName), u"stream.bin");
  CoTaskMemFree(stat.pwcsName);
}

TEST_F(FileStreamTest, CopiesIntoAMemoryStream) {
  Plant(std::string(200000, 'z'));
  CComPtr<IStream> file;
  ASSERT_EQ(SHCreateStreamOnFileW(path_, STGM_READ | STGM_SHARE_DENY_WRITE, &file), S_OK);
  CComPtr<IStream> memory;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &memory), S_OK);
  ULARGE_INTEGER all{};
  all.QuadPart = ~0ull;
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  ASSERT_EQ(file->CopyTo(memory, all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 200000u);
  EXPECT_EQ(written.QuadPart, 200000u);
}

TEST_F(FileStreamTest, ARefusedOpenOrWriteIsAnError) {
  Plant("data");
  CComPtr<IStream> reader;
  ASSERT_EQ(SHCreateStreamOnFileW(path_, STGM_READ, &reader), S_OK);
  ULONG written = 1;
  EXPECT_TRUE(FAILED(reader->Write("x", 1, &written)));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(OnDisk(), "data");

  CComPtr<IStream> none;
  EXPECT_EQ(SHCreateStreamOnFileW(u"C:\\missing\\folder\\file.bin", STGM_READ, &none),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(SHCreateStreamOnFileEx(path_, STGM_READ, 0, FALSE, reader, &none), E_INVALIDARG);
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(reader->Clone(&clone), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(clone, nullptr);
}

}  // namespace
