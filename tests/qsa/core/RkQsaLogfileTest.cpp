// The host's access to the log: the ring buffer saved as an encrypted ".CRP" file that the component's own
// decryption and another program both read, handed to a callback, and an extra log file started and stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fs/DriveMap.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/LogFileCrypto.h"
#include "qsa_helper/BasicLogLog.h"
#include "support/ChildProcess.h"
#include "support/ZipPeer.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing file shows up as a failed content check.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text as the log files keep it: UTF-16, low byte first.
std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  // Character 0x0041 becomes the bytes 41 00.
  for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
  return bytes;
}

// A ZIP archive of one stored AE-2 entry whose data is the encrypted file, so that another program decrypts it.
std::string Ae2Archive(const std::string& name, const std::string& data, uint32_t plainSize) {
  // ZIP numbers are stored low byte first: 0x9901 is written as 01 99.
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16)); };
  // The extra field that marks AES encryption. Its length of 7 covers the version (2 bytes, 2 for
  // AE-2), the vendor mark "AE" (2), the key strength (1 byte, 3 for 256 bits) and the real
  // compression method (2 bytes, 0 for stored).
  const std::string extra = u16(0x9901) + u16(7) + u16(2) + "AE" + std::string(1, '\x03') + u16(0);
  // The fields shared by the local and the central header. Flag 1 marks the entry as encrypted and
  // method 99 sends the reader to the extra field for the real one. The checksum is 0, as AE-2
  // relies on the authentication code in the data instead. The packed size covers all encrypted
  // bytes, the other size only the plain ones.
  const std::string common = u16(51) + u16(1) + u16(99) + u16(0) + u16(0x5821) + u32(0) + u32(uint32_t(data.size())) +
                             u32(plainSize) + u16(uint16_t(name.size())) + u16(uint16_t(extra.size()));
  const std::string bytes = u32(0x04034b50) + common + name + extra + data;
  // The central entry repeats the shared fields; its last number before the name is the offset of
  // the local header, 0 because that header opens the archive.
  const std::string central =
      u32(0x02014b50) + u16(0x0333) + common + u16(0) + u16(0) + u16(0) + u32(0) + u32(0) + name + extra;
  // The end record names one entry, the length of the directory and its start, which is the length
  // of all that precedes it.
  return bytes + central + u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(uint32_t(central.size())) +
         u32(uint32_t(bytes.size())) + u16(0);
}

class RkQsaLogfileTest : public rkqsatest::AppFixture {
 protected:
  RkQsaLogfileTest() {
    // The password is kept as narrow text, the form that both the decryption and the command line
    // of the other program take.
    m_password.Assign(kLogFilePassword);
    m_object = new rkqsatest::ProbeQsa(nullptr);
  }
  ~RkQsaLogfileTest() override { m_object->Release(); }

  IRkQsaGetLogfile* Logfile() { return static_cast<IRkQsaGetLogfile*>(m_object); }
  // The component takes Windows paths while the test's file calls use those of the platform below;
  // both have to name the same file.
  std::u16string Windows(const std::string& name) const { return platform::MapToWindows(m_folder / name); }
  // The plain bytes of an encrypted file; empty when it does not decrypt.
  std::string Decrypted(const std::string& name) {
    // The plain copy lies beside the encrypted one: "saved.CRP" is decrypted to "saved.CRP.plain".
    const std::string plain = name + ".plain";
    if (DecryptLogFile(m_password.Get(), Windows(name).c_str(), Windows(plain).c_str()) != kDecryptLogDone) return {};
    return ReadBytes(m_folder / plain);
  }
  bool Holds(const std::string& bytes, const std::u16string& text) {
    return bytes.find(Utf16Bytes(text)) != std::string::npos;
  }

  testsupport::ScratchFolder m_folder;
  CAnsiBuffer m_password;
  rkqsatest::ProbeQsa* m_object;
};

TEST_F(RkQsaLogfileTest, SaveWritesTheRingBufferEncryptedUnderTheCrpName) {
  LogPrintf(g_pBasicLog, LOG_ERR, u"saved line");
  // The extension given is replaced, not extended: "saved.txt" becomes "saved.CRP", and no file
  // appears under the name asked for.
  ASSERT_EQ(Logfile()->QSA_Logfile_Save(Windows("saved.txt").c_str(), 0), S_OK);
  EXPECT_FALSE(fs::exists(m_folder / "saved.txt"));
  ASSERT_TRUE(fs::exists(m_folder / "saved.CRP"));
  EXPECT_TRUE(Holds(Decrypted("saved.CRP"), u"saved line"));
}

TEST_F(RkQsaLogfileTest, AnotherProgramReadsTheSavedFileAsAnAesEntry) {
  LogPrintf(g_pBasicLog, LOG_ERR, u"for another program");
  // A name without an extension gets one, so this writes "peer.CRP".
  ASSERT_EQ(Logfile()->QSA_Logfile_Save(Windows("peer").c_str(), 0), S_OK);
  const std::string plain = Decrypted("peer.CRP");
  ASSERT_TRUE(Holds(plain, u"for another program"));
  // The archive needs the length of the plain data, which is known only after the component's own
  // decryption.
  testsupport::WriteTextFile(m_folder / "peer.zip",
                             Ae2Archive("peer.log", ReadBytes(m_folder / "peer.CRP"), uint32_t(plain.size())));
  // An exit code of 0 means that the program accepted the password and the authentication code, so
  // the saved file follows the common format and not just the component's own reading of it.
  ASSERT_EQ(testsupport::RunChild({"7z", "x", "-bso0", "-bsp0", std::string("-p") + m_password.Get(),
                                   "-o" + (m_folder / "out"), m_folder / "peer.zip"}),
            0);
  EXPECT_EQ(ReadBytes(m_folder / "out/peer.log"), plain);
}

TEST_F(RkQsaLogfileTest, SaveWithoutANameIsAnError) {
  EXPECT_EQ(Logfile()->QSA_Logfile_Save(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(Logfile()->QSA_Logfile_Save(u"", 0), E_INVALIDARG);
}

// Appends, so text delivered in several pieces is joined. The count gives the length, and no
// terminator is relied on.
void Collect(const WCHAR* text, UINT count, void* context) { static_cast<std::u16string*>(context)->append(text, count); }

TEST_F(RkQsaLogfileTest, StreamCountsOnlyTheLowByteOfItsFlags) {
  // The flags 0x100 have a low byte of 0 and stream like 0; 0x101 counts as 1, which succeeds
  // without calling back with the line; 2 is refused.
  const struct {
    DWORD flags;
    HRESULT result;
    bool streams;
  } cases[] = {{0, S_OK, true}, {0x100, S_OK, true}, {1, S_OK, false}, {0x101, S_OK, false}, {2, E_INVALIDARG, false}};
  for (const auto& c : cases) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"streamed line");
    std::u16string text;
    EXPECT_EQ(Logfile()->QSA_Logfile_Stream(&Collect, &text, c.flags), c.result) << c.flags;
    EXPECT_EQ(text.find(u"streamed line") != std::u16string::npos, c.streams) << c.flags;
  }
}

TEST_F(RkQsaLogfileTest, AnExtraFileTakesLinesUntilItIsStopped) {
  for (const BOOL delayed : {FALSE, TRUE}) {
    const std::string stem = delayed ? "delayed" : "direct";
    // The mark tells the two rounds apart, because a new file also receives earlier lines of the
    // ring buffer and could hold those of the round before.
    const std::u16string mark = delayed ? u" (delayed)" : u" (direct)";
    LogPrintf(g_pBasicLog, LOG_ERR, u"before the file%s", mark.c_str());
    ASSERT_EQ(Logfile()->QSA_Logfile_Set(Windows(stem + ".log").c_str(), FALSE, 255, 0x100000, 0x2000000, delayed),
              S_OK);
    LogPrintf(g_pBasicLog, LOG_ERR, u"into the file%s", mark.c_str());
    // A null name stops the extra file; the remaining arguments are then zero.
    ASSERT_EQ(Logfile()->QSA_Logfile_Set(nullptr, FALSE, 0, 0, 0, FALSE), S_OK);
    LogPrintf(g_pBasicLog, LOG_ERR, u"after the file%s", mark.c_str());
    const std::string plain = Decrypted(stem + ".CRP");
    // A line logged before the file was set must be in it as well, so the start copies what the
    // ring buffer already holds, both with and without the delay.
    EXPECT_TRUE(Holds(plain, u"before the file" + mark)) << stem;
    EXPECT_TRUE(Holds(plain, u"into the file" + mark)) << stem;
    EXPECT_FALSE(Holds(plain, u"after the file" + mark)) << stem;
  }
}

TEST_F(RkQsaLogfileTest, SettingTheSameFileAgainKeepsWhatItHeld) {
  const std::u16string name = Windows("again.log");
  ASSERT_EQ(Logfile()->QSA_Logfile_Set(name.c_str(), TRUE, 255, 0x100000, 0x2000000, FALSE), S_OK);
  LogPrintf(g_pBasicLog, LOG_ERR, u"first period");
  // No stop lies between the two calls, and the one file must still decrypt as a whole and hold
  // the lines of both periods.
  ASSERT_EQ(Logfile()->QSA_Logfile_Set(name.c_str(), TRUE, 255, 0x100000, 0x2000000, FALSE), S_OK);
  LogPrintf(g_pBasicLog, LOG_ERR, u"second period");
  ASSERT_EQ(Logfile()->QSA_Logfile_Set(nullptr, FALSE, 0, 0, 0, FALSE), S_OK);
  const std::string plain = Decrypted("again.CRP");
  EXPECT_TRUE(Holds(plain, u"first period"));
  EXPECT_TRUE(Holds(plain, u"second period"));
}

}  // namespace
