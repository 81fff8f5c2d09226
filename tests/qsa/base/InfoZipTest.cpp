// The ZIP bridge against the real ZIP library, loaded by name from the component's folder: unpacking and packing as
// the component's users call them, Esc and the caller's progress function, the bridge's own callback answers, and
// the cases where the library is never loaded or cannot be.
#include "qsa/base/InfoZip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/fs/CurrentDirectory.h"
#include "platform/fs/DriveMap.h"
#include "platform/kernel/Process.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/LogFileCrypto.h"
#include "support/ChildProcess.h"
#include "support/ZipPeer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderTree;
using testsupport::WriteTextFile;
using testsupport::ZipEntrySpec;
using Tree = std::map<std::string, std::string>;
using Kind = ZipEntrySpec::Kind;

const WCHAR kZipLibrary[] = u"RkZip_u_x64.dll";
// Set in the child process of the tests that must start without the library loaded.
const char kFreshProcess[] = "ORVEK_INFOZIP_FRESH_PROCESS";

std::u16string Windows(const std::string& linuxPath) { return platform::MapToWindows(linuxPath); }

class InfoZipTest : public ::testing::Test {
 protected:
  // The library lies beside the platform library, in the folder the component is loaded from.
  void SetUp() override {
    m_componentModule = GetModuleHandleW(u"orvekplatform.dll");
    ASSERT_NE(m_componentModule, nullptr);
    platform::hooks::SetComponentModule(m_componentModule);
    m_previousDirectory = platform::CurrentDirectoryPath();
    WriteTextFile(m_scratch / "source/a.txt", "alpha");
    WriteTextFile(m_scratch / "source/sub/b.txt", "beta");
    ASSERT_EQ(testsupport::RunShell("cd '" + (m_scratch / "source") + "' && zip -q -r ../pack.zip ."), 0);
    fs::create_directory(m_scratch / "elsewhere");
  }
  void TearDown() override {
    platform::SetKeyState(VK_ESCAPE, false);
    SetCurrentDirectoryW(m_previousDirectory.c_str());
    platform::hooks::ClearComponentModule(m_componentModule);
  }

  const Tree kUnpacked{{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}};
  testsupport::ScratchFolder m_scratch;
  HMODULE m_componentModule = nullptr;
  std::u16string m_previousDirectory;
  CInfoZip m_zip;
};

TEST_F(InfoZipTest, UnpacksIntoAFolderItCreates) {
  ASSERT_TRUE(m_zip.ClearFileList());
  ASSERT_TRUE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), Windows(m_scratch / "new/deeper").c_str()));
  EXPECT_EQ(FolderTree(m_scratch / "new/deeper"), kUnpacked);
  EXPECT_EQ(m_zip.GetMode(), 0u);
  bool sawB = false;
  for (INT_PTR i = 0; i < m_zip.GetFileList().GetSize(); ++i) {
    if (m_zip.GetFileList()[i] == (Windows(m_scratch / "new/deeper") + u"\\sub\\b.txt").c_str()) sawB = true;
  }
  EXPECT_TRUE(sawB) << "the written files are recorded, with one separator after the folder";
  EXPECT_NE(GetModuleHandleW(kZipLibrary), nullptr) << "the library stays loaded";
}

TEST_F(InfoZipTest, FolderEndingInABackslashGetsNoSecondOne) {
  const std::u16string folder = Windows(m_scratch / "target") + u"\\";
  ASSERT_TRUE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), folder.c_str()));
  EXPECT_EQ(FolderTree(m_scratch / "target"), kUnpacked);
  ASSERT_GT(m_zip.GetFileList().GetSize(), 0);
  for (INT_PTR i = 0; i < m_zip.GetFileList().GetSize(); ++i) {
    EXPECT_EQ(std::u16string_view(m_zip.GetFileList()[i].GetString()).find(u"\\\\"), std::u16string_view::npos);
  }
}

TEST_F(InfoZipTest, BareArchiveNameIsTheOneInTheTargetFolder) {
  fs::create_directory(m_scratch / "target");
  fs::rename(m_scratch / "pack.zip", m_scratch / "target/pack.zip");
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "elsewhere/pack.zip", {{Kind::File, "decoy.txt", "wrong archive"}}));
  ASSERT_TRUE(SetCurrentDirectoryW(Windows(m_scratch / "elsewhere").c_str()));
  ASSERT_TRUE(m_zip.Unzip(u"pack.zip", Windows(m_scratch / "target").c_str()));
  Tree expected = kUnpacked;
  expected["pack.zip"] = testsupport::FolderTree(m_scratch / "target").at("pack.zip");
  EXPECT_EQ(FolderTree(m_scratch / "target"), expected);
  EXPECT_FALSE(m_zip.Unzip(u"decoy.zip", Windows(m_scratch / "target").c_str()));
}

TEST_F(InfoZipTest, EmptyFolderIsTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(Windows(m_scratch / "elsewhere").c_str()));
  ASSERT_TRUE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), u""));
  EXPECT_EQ(FolderTree(m_scratch / "elsewhere"), kUnpacked);
}

TEST_F(InfoZipTest, NullArgumentsAndMissingArchivesAreFalse) {
  EXPECT_FALSE(m_zip.Unzip(nullptr, Windows(m_scratch.Path()).c_str()));
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), nullptr));
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "missing.zip").c_str(), Windows(m_scratch / "never").c_str()));
  EXPECT_FALSE(fs::exists(m_scratch / "never")) << "a missing archive creates no folder";
  const WCHAR* pattern = u"*.*";
  const WCHAR* empty = u"";
  EXPECT_FALSE(m_zip.Zip(nullptr, &pattern));
  EXPECT_FALSE(m_zip.Zip(u"", &pattern));
  EXPECT_FALSE(m_zip.Zip(Windows(m_scratch / "x.zip").c_str(), nullptr));
  EXPECT_FALSE(m_zip.Zip(Windows(m_scratch / "x.zip").c_str(), &empty));
  EXPECT_FALSE(fs::exists(m_scratch / "x.zip"));
}

TEST_F(InfoZipTest, HostileOrTruncatedArchivesAreFalseWithNothingWritten) {
  ASSERT_TRUE(testsupport::WriteZip(m_scratch / "hostile.zip", {{Kind::File, "fine.txt", "fine"},
                                                                 {Kind::File, "..\\escaped.txt", "escaped"}}));
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "hostile.zip").c_str(), Windows(m_scratch / "target").c_str()));
  EXPECT_TRUE(FolderTree(m_scratch / "target").empty());
  EXPECT_FALSE(fs::exists(m_scratch / "escaped.txt"));
  fs::resize_file(m_scratch / "pack.zip", fs::file_size(m_scratch / "pack.zip") - 40);
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), Windows(m_scratch / "target").c_str()));
  EXPECT_TRUE(FolderTree(m_scratch / "target").empty());
  EXPECT_EQ(m_zip.GetFileList().GetSize(), 0);
}

TEST_F(InfoZipTest, HeldEscCancelsUnpackingAndPacking) {
  platform::SetKeyState(VK_ESCAPE, true);
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), Windows(m_scratch / "target").c_str()));
  EXPECT_TRUE(FolderTree(m_scratch / "target").empty());
  const std::u16string pattern = Windows(m_scratch / "source") + u"\\*.*";
  const WCHAR* text = pattern.c_str();
  EXPECT_FALSE(m_zip.Zip(Windows(m_scratch / "packed.zip").c_str(), &text));
  EXPECT_FALSE(fs::exists(m_scratch / "packed.zip"));
  platform::SetKeyState(VK_ESCAPE, false);
  EXPECT_TRUE(m_zip.Zip(Windows(m_scratch / "packed.zip").c_str(), &text));
}

TEST_F(InfoZipTest, StarDotStarPacksTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryW(Windows(m_scratch / "source").c_str()));
  const WCHAR* pattern = u"*.*";
  ASSERT_TRUE(m_zip.Zip(Windows(m_scratch / "current.zip").c_str(), &pattern));
  EXPECT_EQ(std::u16string_view(pattern), u"*.*") << "the caller's pattern stays as it was";
  EXPECT_EQ(testsupport::ReadZip(m_scratch / "current.zip"),
            (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
  EXPECT_EQ(m_zip.GetFileList().GetSize(), 2) << "the packed files are recorded";
}

TEST_F(InfoZipTest, EncryptedLogArchiveUnpacksAsTheEncryptedFile) {
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  WriteTextFile(m_scratch / "logs/app.txt", std::string("\xFF\xFE", 2) + "l\0o\0g\0");
  const std::u16string plain = Windows(m_scratch / "logs/app.txt");
  const std::u16string encrypted = Windows(m_scratch / "logs/APP.CRP");
  ASSERT_EQ(EncryptLogFile(password, plain.c_str(), encrypted.c_str()), kEncryptLogDone);
  const std::string encryptedBytes = FolderTree(m_scratch / "logs").at("APP.CRP");
  const WCHAR* pattern = encrypted.c_str();
  ASSERT_TRUE(m_zip.ClearFileList());
  ASSERT_TRUE(m_zip.Zip(Windows(m_scratch / "logs/APP.ZIP").c_str(), &pattern));
  fs::remove(m_scratch / "logs/APP.CRP");
  ASSERT_TRUE(m_zip.ClearFileList());
  ASSERT_TRUE(m_zip.Unzip(Windows(m_scratch / "logs/APP.ZIP").c_str(), Windows(m_scratch / "logs").c_str()));
  EXPECT_EQ(FolderTree(m_scratch / "logs").at("APP.CRP"), encryptedBytes);
  const std::u16string back = Windows(m_scratch / "logs/back.txt");
  ASSERT_EQ(DecryptLogFile(password, encrypted.c_str(), back.c_str()), kDecryptLogDone);
  EXPECT_EQ(FolderTree(m_scratch / "logs").at("back.txt"), FolderTree(m_scratch / "logs").at("app.txt"));
}

TEST_F(InfoZipTest, OnFileRecordsTheNameTheModeChooses) {
  struct Case {
    DWORD mode;
    const WCHAR* first;
    const WCHAR* second;
    const WCHAR* recorded;  // null: nothing
  };
  for (const Case& c : {Case{kRkZipModePack, u"packed", u"entry", u"packed"},
                        Case{kRkZipModeUnpack, u"entry", u"written", u"written"},
                        Case{0, u"first", u"second", u"second"}, Case{kRkZipModePack, u"", u"entry", nullptr},
                        Case{kRkZipModeUnpack, u"entry", u"", nullptr}}) {
    m_zip.ClearFileList();
    m_zip.SetMode(c.mode);
    EXPECT_EQ(m_zip.OnFile(c.first, c.second), S_OK);
    ASSERT_EQ(m_zip.GetFileList().GetSize(), c.recorded != nullptr ? 1 : 0) << c.mode;
    if (c.recorded != nullptr) {
      EXPECT_TRUE(m_zip.GetFileList()[0] == c.recorded) << c.mode;
    }
  }
  EXPECT_EQ(m_zip.ResetMode(), S_OK);
  EXPECT_EQ(m_zip.GetMode(), 0u);
}

TEST_F(InfoZipTest, QueryInterfaceAnswersItsTwoInterfacesOnly) {
  void* object = reinterpret_cast<void*>(1);
  for (const IID* iid : {&IID_IRkZipCallback, &IID_IUnknown}) {
    ASSERT_EQ(m_zip.QueryInterface(*iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<IRkZipCallback*>(&m_zip));
    EXPECT_EQ(m_zip.Release(), 1u);
  }
  const IID other = {0xFF5DD7DA, 0x67CD, 0x4BC9, {0xA7, 0x20, 0x30, 0xD1, 0x29, 0xCB, 0x73, 0x3C}};
  EXPECT_EQ(m_zip.QueryInterface(other, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(m_zip.QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);
  EXPECT_EQ(m_zip.AddRef(), 2u);
  EXPECT_EQ(m_zip.Release(), 1u);
}

struct ProgressSeen {
  int calls = 0;
  LONG value = 0;
  int answer = 1;
};

int RecordProgress(const TZipProgress* progress) {
  auto* seen = static_cast<ProgressSeen*>(progress->context);
  ++seen->calls;
  seen->value = progress->value;
  return seen->answer;
}

TEST_F(InfoZipTest, TheCallersProgressFunctionDecidesInUnpackModeOnly) {
  ProgressSeen seen;
  m_zip.State() = TZipState{&seen, RecordProgress};
  m_zip.SetMode(kRkZipModePack);
  EXPECT_EQ(m_zip.OnProgress(10), S_OK);
  EXPECT_EQ(seen.calls, 0);
  m_zip.SetMode(kRkZipModeUnpack);
  EXPECT_EQ(m_zip.OnProgress(42), S_OK);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.value, 42);
  seen.answer = 0;
  EXPECT_EQ(m_zip.OnProgress(43), E_FAIL);
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "missing.zip").c_str(), Windows(m_scratch.Path()).c_str()));
  EXPECT_EQ(m_zip.State().context, nullptr) << "Unzip clears the state first";
  EXPECT_EQ(m_zip.State().progress, nullptr);
}

TEST_F(InfoZipTest, OnProgressDispatchesTheThreadsWaitingMessages) {
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 7, 0, 0));
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 8, 0, 0));
  EXPECT_EQ(m_zip.OnProgress(0), S_OK);
  MSG message{};
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  platform::SetKeyState(VK_ESCAPE, true);
  EXPECT_EQ(m_zip.OnProgress(0), E_FAIL);
}

// Runs the test again in a process of its own, where the library has not been loaded yet.
bool InFreshProcess() { return std::getenv(kFreshProcess) != nullptr; }

TEST_F(InfoZipTest, MissingArchiveDoesNotLoadTheLibrary) {
  if (!InFreshProcess()) {
    EXPECT_EQ(testsupport::RunThisTest("InfoZipTest.MissingArchiveDoesNotLoadTheLibrary", kFreshProcess, "1"), 0);
    return;
  }
  ASSERT_EQ(GetModuleHandleW(kZipLibrary), nullptr);
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "missing.zip").c_str(), Windows(m_scratch.Path()).c_str()));
  EXPECT_EQ(GetModuleHandleW(kZipLibrary), nullptr);
  EXPECT_TRUE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), Windows(m_scratch / "target").c_str()));
  EXPECT_NE(GetModuleHandleW(kZipLibrary), nullptr);
}

TEST_F(InfoZipTest, NoLibraryInTheComponentsFolderIsFalse) {
  if (!InFreshProcess()) {
    EXPECT_EQ(testsupport::RunThisTest("InfoZipTest.NoLibraryInTheComponentsFolderIsFalse", kFreshProcess, "1"), 0);
    return;
  }
  platform::hooks::ClearComponentModule(m_componentModule);
  EXPECT_FALSE(m_zip.Unzip(Windows(m_scratch / "pack.zip").c_str(), Windows(m_scratch / "target").c_str()));
  const std::u16string pattern = Windows(m_scratch / "source") + u"\\*.*";
  const WCHAR* text = pattern.c_str();
  EXPECT_FALSE(m_zip.Zip(Windows(m_scratch / "packed.zip").c_str(), &text));
  EXPECT_EQ(GetModuleHandleW(kZipLibrary), nullptr);
  platform::hooks::SetComponentModule(m_componentModule);
}

}  // namespace
