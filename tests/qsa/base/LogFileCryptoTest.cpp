// The encrypted log layout: round trips, the results of every failure, and interop with two independent readers
// and writers of AE-2 ZIP entries (libzip and the 7z program), the encrypted file being exactly such an entry's data.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/LogFileCrypto.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

constexpr size_t kFrameBytes = 28;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A UTF-16 log text with its byte-order mark, of about the given size in bytes.
Bytes LogText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes text = size >= 2 ? Bytes("\xFF\xFE", 2) : Bytes();
  while (text.size() < size) text.push_back(static_cast<char>(random()));
  return text.substr(0, size);
}

class LogFileCryptoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvek-logcrypt-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_password.Assign(kLogFilePassword);
  }
  void TearDown() override { fs::remove_all(m_folder); }

  fs::path Linux(const std::string& name) const { return m_folder / fs::u8path(name); }
  std::u16string Windows(const std::string& name) const { return platform::MapToWindows(Linux(name).string()); }
  int Encrypt(const std::string& source, const std::string& target) const {
    return EncryptLogFile(m_password, Windows(source).c_str(), Windows(target).c_str());
  }
  int Decrypt(const std::string& source, const std::string& target, LPCSTR password = nullptr) const {
    return DecryptLogFile(password != nullptr ? password : m_password.Get(), Windows(source).c_str(),
                          Windows(target).c_str());
  }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_folder;
  CAnsiBuffer m_password;
};

TEST_F(LogFileCryptoTest, RoundTripsAcrossBlockAndChunkBoundaries) {
  for (const size_t size : {0u, 1u, 2u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 65535u, 65536u, 65537u, 200003u}) {
    const Bytes plain = LogText(size, static_cast<unsigned>(size));
    WriteBytes(Linux("plain.log"), plain);
    ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone) << size;
    const Bytes encrypted = ReadBytes(Linux("log.crp"));
    EXPECT_EQ(encrypted.size(), size + kFrameBytes) << size;
    if (size >= 16) {
      EXPECT_NE(encrypted.substr(18, 16), plain.substr(0, 16)) << size;
    }
    ASSERT_EQ(Decrypt("log.crp", "back.log"), kDecryptLogDone) << size;
    EXPECT_EQ(ReadBytes(Linux("back.log")), plain) << size;
  }
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"back.log", "log.crp", "plain.log"}));
}

TEST_F(LogFileCryptoTest, SameFileTwiceGivesDifferentFilesThatBothDecrypt) {
  const Bytes plain = LogText(5000, 1);
  WriteBytes(Linux("plain.log"), plain);
  ASSERT_EQ(Encrypt("plain.log", "one.crp"), kEncryptLogDone);
  ASSERT_EQ(Encrypt("plain.log", "two.crp"), kEncryptLogDone);
  EXPECT_NE(ReadBytes(Linux("one.crp")).substr(0, 16), ReadBytes(Linux("two.crp")).substr(0, 16));
  EXPECT_NE(ReadBytes(Linux("one.crp")), ReadBytes(Linux("two.crp")));
  for (const char* name : {"one.crp", "two.crp"}) {
    ASSERT_EQ(Decrypt(name, "back.log"), kDecryptLogDone);
    EXPECT_EQ(ReadBytes(Linux("back.log")), plain);
  }
}

TEST_F(LogFileCryptoTest, EncryptingOverItsOwnSourceReplacesItWhole) {
  const Bytes plain = LogText(3000, 2);
  WriteBytes(Linux("log.txt"), plain);
  ASSERT_EQ(Encrypt("log.txt", "log.txt"), kEncryptLogDone);
  EXPECT_EQ(ReadBytes(Linux("log.txt")).size(), plain.size() + kFrameBytes);
  ASSERT_EQ(Decrypt("log.txt", "log.txt"), kDecryptLogDone);
  EXPECT_EQ(ReadBytes(Linux("log.txt")), plain);
}

TEST_F(LogFileCryptoTest, ChangedOrCutDataGivesTamperedAndNoTarget) {
  const Bytes plain = LogText(3000, 3);
  WriteBytes(Linux("plain.log"), plain);
  ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone);
  const Bytes good = ReadBytes(Linux("log.crp"));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  for (const size_t at : {size_t{18}, size_t{19}, good.size() / 2, good.size() - 11, good.size() - 10,
                          good.size() - 1}) {
    Bytes changed = good;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    cases.push_back({"one bit changed", changed});
  }
  cases.push_back({"last byte cut", good.substr(0, good.size() - 1)});
  cases.push_back({"a data block cut", good.substr(0, 18) + good.substr(34)});
  cases.push_back({"a byte appended", good + "x"});
  for (const Case& c : cases) {
    WriteBytes(Linux("bad.crp"), c.bytes);
    WriteBytes(Linux("out.log"), "kept before");
    EXPECT_EQ(Decrypt("bad.crp", "out.log"), kDecryptLogTampered) << c.what;
    EXPECT_FALSE(fs::exists(Linux("out.log"))) << c.what;
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"bad.crp", "log.crp", "plain.log"})) << c.what;
  }
}

TEST_F(LogFileCryptoTest, WrongPasswordGivesAnEmptyTarget) {
  WriteBytes(Linux("plain.log"), LogText(2000, 4));
  ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone);
  // Two verification bytes agree by chance once in 65536 passwords; then the code tells, with result 4.
  int result = kDecryptLogTampered;
  for (const char* wrong : {"Qvlmy", "qvlmx", "", "a much longer password than the right one"}) {
    WriteBytes(Linux("out.log"), "kept before");
    result = Decrypt("log.crp", "out.log", wrong);
    if (result != kDecryptLogTampered) break;
  }
  EXPECT_EQ(result, kDecryptLogWrongPassword);
  ASSERT_TRUE(fs::exists(Linux("out.log")));
  EXPECT_EQ(fs::file_size(Linux("out.log")), 0u);
}

TEST_F(LogFileCryptoTest, SourceShorterThanTheFrameGivesAnEmptyTarget) {
  for (const size_t size : {0u, 1u, 17u, 18u, 27u}) {
    WriteBytes(Linux("short.crp"), LogText(size, 5));
    WriteBytes(Linux("out.log"), "kept before");
    EXPECT_EQ(Decrypt("short.crp", "out.log"), kDecryptLogWrongPassword) << size;
    ASSERT_TRUE(fs::exists(Linux("out.log"))) << size;
    EXPECT_EQ(fs::file_size(Linux("out.log")), 0u) << size;
  }
}

TEST_F(LogFileCryptoTest, EmptyFileGivesTheFrameAlone) {
  WriteBytes(Linux("empty.log"), "");
  ASSERT_EQ(Encrypt("empty.log", "empty.crp"), kEncryptLogDone);
  EXPECT_EQ(fs::file_size(Linux("empty.crp")), kFrameBytes);
  WriteBytes(Linux("out.log"), "kept before");
  ASSERT_EQ(Decrypt("empty.crp", "out.log"), kDecryptLogDone);
  EXPECT_EQ(fs::file_size(Linux("out.log")), 0u);
}

TEST_F(LogFileCryptoTest, FilesThatCannotBeOpenedLeaveTheTargetAlone) {
  WriteBytes(Linux("plain.log"), LogText(100, 6));
  ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone);
  WriteBytes(Linux("out"), "kept");
  EXPECT_EQ(Encrypt("missing.log", "out"), kEncryptLogCannotOpen);
  EXPECT_EQ(Decrypt("missing.crp", "out"), kDecryptLogCannotOpen);
  EXPECT_EQ(ReadBytes(Linux("out")), "kept");
  EXPECT_EQ(Encrypt("plain.log", "no-folder/out"), kEncryptLogCannotOpen);
  EXPECT_EQ(Decrypt("log.crp", "no-folder/out"), kDecryptLogCannotOpen);
  fs::create_directory(Linux("a-folder"));
  EXPECT_EQ(Encrypt("plain.log", "a-folder"), kEncryptLogCannotOpen);
  EXPECT_EQ(Decrypt("log.crp", "a-folder"), kDecryptLogCannotOpen);
  EXPECT_TRUE(fs::is_directory(Linux("a-folder")));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"a-folder", "log.crp", "out", "plain.log"}));
}

TEST_F(LogFileCryptoTest, PasswordOfAtMost128Bytes) {
  WriteBytes(Linux("plain.log"), LogText(100, 7));
  const std::string longest(128, 'p');
  ASSERT_EQ(EncryptLogFile(longest.c_str(), Windows("plain.log").c_str(), Windows("log.crp").c_str()),
            kEncryptLogDone);
  EXPECT_EQ(Decrypt("log.crp", "out.log", longest.c_str()), kDecryptLogDone);
  const std::string tooLong(129, 'p');
  EXPECT_EQ(EncryptLogFile(tooLong.c_str(), Windows("plain.log").c_str(), Windows("other.crp").c_str()),
            kEncryptLogCannotOpen);
  EXPECT_EQ(Decrypt("log.crp", "other.log", tooLong.c_str()), kDecryptLogCannotOpen);
  EXPECT_EQ(EncryptLogFile(nullptr, Windows("plain.log").c_str(), Windows("other.crp").c_str()),
            kEncryptLogCannotOpen);
  EXPECT_FALSE(fs::exists(Linux("other.crp")));
  EXPECT_FALSE(fs::exists(Linux("other.log")));
}

TEST_F(LogFileCryptoTest, WidePathsOutsideTheAnsiCodePage) {
  fs::create_directory(Linux("Журнал"));
  const Bytes plain = LogText(777, 8);
  WriteBytes(Linux("Журнал/日誌.log"), plain);
  ASSERT_EQ(Encrypt("Журнал/日誌.log", "Журнал/日誌.crp"), kEncryptLogDone);
  ASSERT_EQ(Decrypt("Журнал/日誌.crp", "Журнал/ログ.log"), kDecryptLogDone);
  EXPECT_EQ(ReadBytes(Linux("Журнал/ログ.log")), plain);
}

TEST_F(LogFileCryptoTest, EightBitPathsInTheAnsiCodePage) {
  const Bytes plain = LogText(999, 9);
  WriteBytes(Linux("café.log"), plain);
  CAnsiBuffer source;
  CAnsiBuffer encrypted;
  CAnsiBuffer back;
  source.Assign(Windows("café.log").c_str());
  encrypted.Assign(Windows("café.crp").c_str());
  back.Assign(Windows("back.log").c_str());
  ASSERT_EQ(EncryptLogFile(m_password, source, encrypted), kEncryptLogDone);
  ASSERT_EQ(DecryptLogFile(m_password, encrypted, back), kDecryptLogDone);
  EXPECT_EQ(ReadBytes(Linux("back.log")), plain);
  EXPECT_EQ(EncryptLogFile(m_password, static_cast<LPCSTR>(nullptr), encrypted.Get()), kEncryptLogCannotOpen);
}

// A ZIP archive of one stored AE-2 entry whose data is an encrypted log file, laid out by hand.
class Ae2Archive {
 public:
  Ae2Archive(const std::string& name, const Bytes& data, uint32_t plainSize) {
    const Bytes extra = U16(0x9901) + U16(7) + U16(2) + "AE" + Bytes(1, '\x03') + U16(0);
    const Bytes common = U16(51) + U16(1) + U16(99) + U16(0) + U16(0x5821) + U32(0) + U32(uint32_t(data.size())) +
                         U32(plainSize) + U16(uint16_t(name.size())) + U16(uint16_t(extra.size()));
    m_bytes = U32(0x04034b50) + common + name + extra + data;
    const Bytes central = U32(0x02014b50) + U16(0x0333) + common + U16(0) + U16(0) + U16(0) + U32(0) + U32(0) + name +
                          extra;
    const uint32_t centralAt = uint32_t(m_bytes.size());
    m_bytes += central + U32(0x06054b50) + U16(0) + U16(0) + U16(1) + U16(1) + U32(uint32_t(central.size())) +
               U32(centralAt) + U16(0);
  }
  const Bytes& Data() const { return m_bytes; }

  static Bytes U16(uint16_t v) { return Bytes{char(v & 0xFF), char(v >> 8)}; }
  static Bytes U32(uint32_t v) { return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)); }

 private:
  Bytes m_bytes;
};

uint32_t ReadU32(const Bytes& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t ReadU16(const Bytes& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The data of the first entry of an archive, found through its central directory; its method must be AES (99).
Bytes FirstEntryData(const Bytes& archive) {
  const size_t end = archive.rfind(Bytes("PK\x05\x06", 4));
  if (end == Bytes::npos) return {};
  const size_t central = ReadU32(archive, end + 16);
  if (ReadU16(archive, central + 10) != 99) return {};
  const uint32_t size = ReadU32(archive, central + 20);
  const size_t local = ReadU32(archive, central + 42);
  const size_t data = local + 30 + ReadU16(archive, local + 26) + ReadU16(archive, local + 28);
  return archive.substr(data, size);
}

const size_t kInteropSizes[] = {1, 16, 5000, 70001};

TEST_F(LogFileCryptoTest, LibzipReadsTheEncryptedFileAsAnAesEntry) {
  for (const size_t size : kInteropSizes) {
    const Bytes plain = LogText(size, 10 + unsigned(size));
    WriteBytes(Linux("plain.log"), plain);
    ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone);
    WriteBytes(Linux("wrapped.zip"), Ae2Archive("log.txt", ReadBytes(Linux("log.crp")), uint32_t(size)).Data());
    int error = 0;
    zip_t* archive = zip_open(Linux("wrapped.zip").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    zip_file_t* entry = zip_fopen_encrypted(archive, "log.txt", 0, m_password);
    ASSERT_NE(entry, nullptr) << zip_strerror(archive);
    Bytes read(size + 1, '\0');
    const zip_int64_t got = zip_fread(entry, read.data(), read.size());
    EXPECT_EQ(zip_fclose(entry), 0) << size;
    zip_close(archive);
    ASSERT_EQ(got, zip_int64_t(size));
    EXPECT_EQ(read.substr(0, size), plain) << size;
  }
}

TEST_F(LogFileCryptoTest, SevenZipExtractsTheEncryptedFileAsAnAesEntry) {
  for (const size_t size : kInteropSizes) {
    const Bytes plain = LogText(size, 20 + unsigned(size));
    WriteBytes(Linux("plain.log"), plain);
    ASSERT_EQ(Encrypt("plain.log", "log.crp"), kEncryptLogDone);
    WriteBytes(Linux("wrapped.zip"), Ae2Archive("log.txt", ReadBytes(Linux("log.crp")), uint32_t(size)).Data());
    fs::remove_all(Linux("out"));
    ASSERT_EQ(testsupport::RunChild({"7z", "x", "-bso0", "-bsp0", std::string("-p") + m_password.Get(),
                                     "-o" + Linux("out").string(), Linux("wrapped.zip").string()}),
              0);
    EXPECT_EQ(ReadBytes(Linux("out/log.txt")), plain) << size;
  }
}

TEST_F(LogFileCryptoTest, DecryptsAnAesEntryThatLibzipWrote) {
  for (const size_t size : kInteropSizes) {
    const Bytes plain = LogText(size, 30 + unsigned(size));
    int error = 0;
    zip_t* archive = zip_open(Linux("libzip.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* source = zip_source_buffer(archive, plain.data(), plain.size(), 0);
    const zip_int64_t index = zip_file_add(archive, "log.txt", source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, m_password), 0)
        << zip_strerror(archive);
    ASSERT_EQ(zip_close(archive), 0);
    const Bytes entry = FirstEntryData(ReadBytes(Linux("libzip.zip")));
    ASSERT_EQ(entry.size(), size + kFrameBytes);
    WriteBytes(Linux("entry.crp"), entry);
    ASSERT_EQ(Decrypt("entry.crp", "back.log"), kDecryptLogDone) << size;
    EXPECT_EQ(ReadBytes(Linux("back.log")), plain) << size;
  }
}

TEST_F(LogFileCryptoTest, DecryptsAnAesEntryThatSevenZipWrote) {
  for (const size_t size : kInteropSizes) {
    const Bytes plain = LogText(size, 40 + unsigned(size));
    WriteBytes(Linux("log.txt"), plain);
    fs::remove(Linux("7z.zip"));
    ASSERT_EQ(testsupport::RunChild({"7z", "a", "-bso0", "-bsp0", "-tzip", "-mem=AES256", "-mx0",
                                     std::string("-p") + m_password.Get(), Linux("7z.zip").string(),
                                     Linux("log.txt").string()}),
              0);
    const Bytes entry = FirstEntryData(ReadBytes(Linux("7z.zip")));
    ASSERT_EQ(entry.size(), size + kFrameBytes);
    WriteBytes(Linux("entry.crp"), entry);
    ASSERT_EQ(Decrypt("entry.crp", "back.log"), kDecryptLogDone) << size;
    EXPECT_EQ(ReadBytes(Linux("back.log")), plain) << size;
  }
}

}  // namespace
