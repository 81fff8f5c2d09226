// Files through handles: the creation dispositions, reading, writing, seeking, sizes, times, access rights, the
// read-only rule, folders and delete-on-close.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/fs/FindFile.h"
#include "platform/fs/FsFixture.h"
#include "platform/kernel/Clock.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Owns a handle for a test and closes it at the end.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
  ~ScopedHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_handle;
};

HANDLE Open(const std::u16string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     flags, nullptr);
}

std::string ReadAll(HANDLE file, DWORD count = 256) {
  std::string data(count, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, data.data(), count, &got, nullptr));
  data.resize(got);
  return data;
}

void WriteAll(HANDLE file, const std::string& data) {
  DWORD put = 0;
  EXPECT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr));
  EXPECT_EQ(put, data.size());
}

LONGLONG PositionOf(HANDLE file) {
  LARGE_INTEGER zero{}, position{};
  EXPECT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
  return position.QuadPart;
}

class FileHandleTest : public FsTest {};

struct DispositionCase {
  DWORD disposition;
  bool exists;
  DWORD error;          // the last error, also on success
  const char* content;  // after the call; null when no file is there
};

class Dispositions : public FsTest, public testing::WithParamInterface<DispositionCase> {};

TEST_P(Dispositions, CreateOpenAndTruncate) {
  const DispositionCase& row = GetParam();
  if (row.exists) Write("file.txt", "old");
  SetLastError(12345);
  ScopedHandle file(Open(u"C:\\file.txt", GENERIC_READ | GENERIC_WRITE, row.disposition));
  EXPECT_EQ(GetLastError(), row.error);
  EXPECT_EQ(file.valid(), row.content != nullptr);
  if (row.content != nullptr) {
    EXPECT_EQ(Read("file.txt"), row.content);
  } else {
    EXPECT_EQ(Exists("file.txt"), row.exists);
  }
}

INSTANTIATE_TEST_SUITE_P(All, Dispositions,
                         testing::Values(DispositionCase{CREATE_NEW, false, ERROR_SUCCESS, ""},
                                         DispositionCase{CREATE_NEW, true, ERROR_FILE_EXISTS, nullptr},
                                         DispositionCase{CREATE_ALWAYS, false, ERROR_SUCCESS, ""},
                                         DispositionCase{CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
                                         DispositionCase{OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
                                         DispositionCase{OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
                                         DispositionCase{OPEN_ALWAYS, false, ERROR_SUCCESS, ""},
                                         DispositionCase{OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
                                         DispositionCase{TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
                                         DispositionCase{TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""}));

struct OpenRefusal {
  const char16_t* path;
  DWORD access;
  DWORD disposition;
  DWORD flags;
  DWORD error;
};

class OpenRefusals : public FsTest, public testing::WithParamInterface<OpenRefusal> {};

TEST_P(OpenRefusals, GiveTheWindowsError) {
  MakeFolder("folder");
  Write("locked.txt", "keep");
  MakeReadOnly("locked.txt");
  const OpenRefusal& row = GetParam();
  SetLastError(0);
  EXPECT_EQ(Open(row.path, row.access, row.disposition, row.flags), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), row.error);
  EXPECT_EQ(Read("locked.txt"), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRefusals,
    testing::Values(OpenRefusal{u"C:\\no\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
                    OpenRefusal{u"C:\\folder", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
                    OpenRefusal{u"C:\\folder", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
                    OpenRefusal{u"C:\\locked.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
                    OpenRefusal{u"C:\\locked.txt", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
                    OpenRefusal{u"C:\\locked.txt", GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_ACCESS_DENIED},
                    OpenRefusal{u"C:\\x.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
                    OpenRefusal{u"C:\\x.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
                    OpenRefusal{u"C:\\x.txt", GENERIC_READ, OPEN_ALWAYS, FILE_FLAG_OVERLAPPED, ERROR_NOT_SUPPORTED},
                    OpenRefusal{u"\\\\server\\share\\x.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_BAD_NETPATH}));

TEST_F(FileHandleTest, ReadOnlyFileStillOpensForReading) {
  Write("locked.txt", "keep");
  MakeReadOnly("locked.txt");
  ScopedHandle file(Open(u"C:\\LOCKED.TXT", GENERIC_READ, OPEN_EXISTING));
  ASSERT_TRUE(file.valid());
  EXPECT_EQ(ReadAll(file.get()), "keep");
}

TEST_F(FileHandleTest, ReadWriteAndSeek) {
  ScopedHandle file(Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
  ASSERT_TRUE(file.valid());
  WriteAll(file.get(), "hello world");
  EXPECT_EQ(PositionOf(file.get()), 11);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadAll(file.get(), 5), "hello");
  EXPECT_EQ(ReadAll(file.get()), " world");
  EXPECT_EQ(ReadAll(file.get()), "") << "at the end a read succeeds with nothing";
  LARGE_INTEGER back{};
  back.QuadPart = -5;
  LARGE_INTEGER now{};
  ASSERT_TRUE(SetFilePointerEx(file.get(), back, &now, FILE_END));
  EXPECT_EQ(now.QuadPart, 6);
  EXPECT_EQ(ReadAll(file.get()), "world");
  EXPECT_EQ(SetFilePointer(file.get(), -11, nullptr, FILE_CURRENT), 0u);
  WriteAll(file.get(), "J");
  EXPECT_EQ(Read("data.bin"), "Jello world");
}

TEST_F(FileHandleTest, SeekErrorsLeaveThePosition) {
  ScopedHandle file(Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
  WriteAll(file.get(), "abcdef");
  SetLastError(0);
  EXPECT_EQ(SetFilePointer(file.get(), -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(PositionOf(file.get()), 6);
  LARGE_INTEGER far{};
  far.QuadPart = 5LL << 30;
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(SetFilePointerEx(file.get(), far, nullptr, FILE_BEGIN));
  SetLastError(0);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER)
      << "beyond 32 bits without the high part";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(file.get(), 0, &high, FILE_CURRENT), static_cast<DWORD>(1u << 30));
  EXPECT_EQ(high, 1);
  high = -1;
  SetLastError(77);
  EXPECT_EQ(SetFilePointer(file.get(), -1, &high, FILE_CURRENT), static_cast<DWORD>((1u << 30) - 1));
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "success clears the error";
}

TEST_F(FileHandleTest, SizesAndEndOfFile) {
  ScopedHandle file(Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
  WriteAll(file.get(), "0123456789");
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file.get(), &high), 10u);
  EXPECT_EQ(high, 0u);
  SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(file.get()));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file.get(), &size));
  EXPECT_EQ(size.QuadPart, 4);
  LARGE_INTEGER far{};
  far.QuadPart = (5LL << 30) + 3;
  ASSERT_TRUE(SetFilePointerEx(file.get(), far, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetFileSize(file.get(), &high), static_cast<DWORD>((1u << 30) + 3));
  EXPECT_EQ(high, 1u);
  SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
  EXPECT_EQ(ReadAll(file.get(), 4), "0123");
}

TEST_F(FileHandleTest, PositionedTransfersMoveThePointer) {
  ScopedHandle file(Open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
  WriteAll(file.get(), "hello world");
  OVERLAPPED at{};
  at.Offset = 6;
  char data[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(file.get(), data, sizeof data, &got, &at));
  EXPECT_EQ(std::string(data, got), "world");
  EXPECT_EQ(at.InternalHigh, 5u);
  EXPECT_EQ(PositionOf(file.get()), 11);
  at.Offset = 20;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(file.get(), data, sizeof data, &got, &at));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  EXPECT_EQ(got, 0u);
  at.Offset = 0;
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(file.get(), "J", 1, &put, &at));
  EXPECT_EQ(PositionOf(file.get()), 1);
  EXPECT_EQ(Read("data.bin"), "Jello world");
}

TEST_F(FileHandleTest, AccessRightsAreChecked) {
  Write("data.bin", "abc");
  char data[4];
  DWORD count = 0;
  {
    ScopedHandle reader(Open(u"C:\\data.bin", GENERIC_READ, OPEN_EXISTING));
    SetLastError(0);
    EXPECT_FALSE(WriteFile(reader.get(), "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(reader.get()));
    const FILETIME time = platform::FileTimeFromUnixTime({1600000000, 0});
    EXPECT_FALSE(SetFileTime(reader.get(), nullptr, nullptr, &time));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  ScopedHandle writer(Open(u"C:\\data.bin", GENERIC_WRITE, OPEN_EXISTING));
  SetLastError(0);
  EXPECT_FALSE(ReadFile(writer.get(), data, 3, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Read("data.bin"), "abc");
}

TEST_F(FileHandleTest, AppendOnlyWritesAtTheEnd) {
  Write("log.txt", "first\n");
  ScopedHandle file(Open(u"C:\\log.txt", FILE_APPEND_DATA, OPEN_EXISTING));
  ASSERT_TRUE(file.valid());
  SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
  WriteAll(file.get(), "second\n");
  EXPECT_EQ(Read("log.txt"), "first\nsecond\n");
}

TEST_F(FileHandleTest, TimesRoundTripAndZeroKeeps) {
  ScopedHandle file(Open(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
  SYSTEMTIME st{};
  st.wYear = 2020;
  st.wMonth = 5;
  st.wDay = 6;
  st.wHour = 7;
  FILETIME write{}, access{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &write));
  write.dwLowDateTime += 1234567;  // below a second, in 100-ns units
  st.wYear = 2019;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &access));
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, &access, &write));
  FILETIME gotCreation{}, gotAccess{}, gotWrite{};
  ASSERT_TRUE(GetFileTime(file.get(), &gotCreation, &gotAccess, &gotWrite));
  EXPECT_EQ(CompareFileTime(&gotWrite, &write), 0);
  EXPECT_EQ(CompareFileTime(&gotAccess, &access), 0);
  const FILETIME zero{0, 0};
  ASSERT_TRUE(SetFileTime(file.get(), &zero, &zero, nullptr));
  ASSERT_TRUE(GetFileTime(file.get(), nullptr, &gotAccess, &gotWrite));
  EXPECT_EQ(CompareFileTime(&gotWrite, &write), 0);
  EXPECT_EQ(CompareFileTime(&gotAccess, &access), 0);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\t.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &write), 0);
}

TEST_F(FileHandleTest, FoldersOpenWithBackupSemantics) {
  MakeFolder("folder");
  ScopedHandle folder(Open(u"C:\\folder", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
  ASSERT_TRUE(folder.valid());
  FILETIME written{};
  EXPECT_TRUE(GetFileTime(folder.get(), nullptr, nullptr, &written));
  char data[4];
  DWORD got = 0;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(folder.get(), data, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST_F(FileHandleTest, DeleteOnCloseAndReadOnlyOnCreation) {
  {
    ScopedHandle scratch(Open(u"C:\\scratch.tmp", GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE));
    ASSERT_TRUE(scratch.valid());
    WriteAll(scratch.get(), "temporary");
    EXPECT_TRUE(Exists("scratch.tmp"));
  }
  EXPECT_FALSE(Exists("scratch.tmp"));
  {
    ScopedHandle created(Open(u"C:\\ro.txt", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(created.valid());
    WriteAll(created.get(), "still writable through this handle");
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Read("ro.txt"), "still writable through this handle");
}

TEST_F(FileHandleTest, CallsOnHandlesThatAreNoFiles) {
  MakeFolder("f");
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(u"C:\\*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  char data[4];
  DWORD got = 0;
  for (const HANDLE handle : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), search}) {
    SetLastError(0);
    EXPECT_FALSE(ReadFile(handle, data, 4, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(handle, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_TRUE(FindClose(search));
  const HANDLE file = Open(u"C:\\x.txt", GENERIC_WRITE, CREATE_NEW);
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_FALSE(WriteFile(file, "x", 1, &got, nullptr)) << "a closed handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
