#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/system/ShellExecute.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "tests/platform/system/ProcessFixture.h"

namespace {

using Arguments = std::vector<std::string>;

// The desktop's opener is a recorder of the test's own, first on PATH.
class ShellExecuteTest : public ProcessFixture {
 protected:
  ShellExecuteTest() : path(programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    programs.WriteRecorder("xdg-open");
  }

  // Runs the shell's open with the started process kept, waits for its end and returns hInstApp.
  INT_PTR OpenAndWait(LPCWSTR file, LPCWSTR parameters = nullptr, LPCWSTR verb = u"open", DWORD* exitCode = nullptr) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    const BOOL done = ShellExecuteExW(&info);
    const INT_PTR result = reinterpret_cast<INT_PTR>(info.hInstApp);
    EXPECT_EQ(done != FALSE, result > 32);
    if (!done) {
      EXPECT_EQ(info.hProcess, nullptr);
      return result;
    }
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kProgramEndBound), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    if (exitCode != nullptr) *exitCode = code;
    CloseHandle(info.hProcess);
    return result;
  }

  testsupport::ScopedSearchPath path;
};

TEST_F(ShellExecuteTest, WebAddressGoesToTheOpenerAsOneArgument) {
  for (const char16_t* address : {u"https://example.com/a b?x=1&y=\"q\"\\", u"HTTP://example.com/%1 \"%1\""}) {
    std::filesystem::remove(programs.RecordPath("xdg-open"));
    EXPECT_GT(OpenAndWait(address), 32);
    EXPECT_EQ(programs.Recorded("xdg-open"), Arguments{Utf16ToUtf8(address)});
  }
}

TEST_F(ShellExecuteTest, ShellExecuteWStartsTheOpenerToo) {
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", u"https://example.com/", nullptr, nullptr, 3);
  EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
  EXPECT_EQ(programs.Recorded("xdg-open", kProgramEndBound), Arguments{"https://example.com/"});
}

TEST_F(ShellExecuteTest, OtherAddressesAndVerbsAreRefused) {
  for (const char16_t* address : {u"javascript:alert(1)", u"file:///etc/passwd", u"ftp://example.com/x",
                                  u"mailto:someone@example.com", u"vbscript:msgbox"}) {
    EXPECT_EQ(OpenAndWait(address), SE_ERR_NOASSOC) << Utf16ToUtf8(address);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
  }
  EXPECT_EQ(OpenAndWait(u"https://example.com/", nullptr, u"print"), SE_ERR_NOASSOC);
  EXPECT_FALSE(programs.Recorded("xdg-open"));
}

TEST_F(ShellExecuteTest, WithoutAnOpenerThereIsNoAssociation) {
  const testsupport::ScopedSearchPath empty(root.Path() + "/empty", testsupport::ScopedSearchPath::Mode::Replace);
  EXPECT_EQ(OpenAndWait(u"https://example.com/"), SE_ERR_NOASSOC);
}

TEST_F(ShellExecuteTest, ProgramRunsWithTheParametersAsItsCommandLine) {
  const std::string tool = programs.WriteRecorder("tool.sh", 3);
  DWORD code = 0;
  EXPECT_GT(OpenAndWait(Win(tool).c_str(), u"\"two words\" plain \"quote\\\"d\"", nullptr, &code), 32);
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(programs.Recorded("tool.sh"), (Arguments{"two words", "plain", "quote\"d"}));
}

TEST_F(ShellExecuteTest, BareProgramNameIsFoundThroughAppPaths) {
  const std::string tool = programs.WriteRecorder("registered.sh");
  const std::u16string value = u"\"" + Win(tool) + u"\"";
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\orvektool.exe",
                      nullptr, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2)),
      ERROR_SUCCESS);
  EXPECT_GT(OpenAndWait(u"orvektool.exe", u"--flag"), 32);
  EXPECT_EQ(programs.Recorded("registered.sh"), Arguments{"--flag"});
  EXPECT_EQ(OpenAndWait(u"unregistered-tool.exe"), SE_ERR_FNF);
}

TEST_F(ShellExecuteTest, DocumentsAndFoldersGoToTheOpenerByTheirLinuxPath) {
  const std::string document = root.Path() + "/read me.txt";
  std::ofstream(document) << "text";
  EXPECT_GT(OpenAndWait(Win(document).c_str()), 32);
  EXPECT_EQ(programs.Recorded("xdg-open"), Arguments{document});
  std::filesystem::remove(programs.RecordPath("xdg-open"));
  EXPECT_GT(OpenAndWait(Win(root.Path()).c_str()), 32);
  EXPECT_EQ(programs.Recorded("xdg-open"), Arguments{root.Path()});
  EXPECT_EQ(OpenAndWait(Win(root.Path() + "/missing.txt").c_str()), SE_ERR_FNF);
  EXPECT_EQ(OpenAndWait(u""), SE_ERR_FNF);
}

TEST_F(ShellExecuteTest, RecordOfTheWrongSizeIsRefused) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info - 4;
  info.lpFile = u"https://example.com/";
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ShellExecuteExW(nullptr));
  EXPECT_FALSE(programs.Recorded("xdg-open"));
}

}  // namespace
