/*
 * Addresses, local pages and reset requests are passed to the browser launching code, while
 * recorder scripts take the place of the external programs and keep the arguments they were given.
 * The base fixture puts a recorder for the desktop's opener first on PATH and registers other
 * programs under App Paths; a derived fixture takes the opener away so that the registered HTML
 * command has to run. A launch is checked by waiting for its record, so a test that launches the
 * same program twice and compares both must remove the first record in between. Window tests check
 * which window comes to the front, and reset tests check the exit code and the message handling
 * during the wait.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/registry/Registry.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/Registry.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"

namespace {

using Arguments = std::vector<std::string>;

// A bound on waits for the test's programs; only a failure reaches it.
constexpr int kRecordBound = 30000;
// Ends in a backslash because the program's name is appended directly.
constexpr const char16_t* kAppPaths = u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The desktop's opener is a recorder of the test's own, first on PATH.
class BrowserLaunchTest : public ::testing::Test {
 protected:
  // The members are built in the order of their declaration: the root folder, the programs inside
  // it, then the search path that points at them. Reordering the declarations would make an
  // initializer use a member that does not exist yet.
  BrowserLaunchTest()
      : programs(root.Path() + "/bin"), path(programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    programs.WriteRecorder("xdg-open");
  }

  static std::u16string Win(const std::string& linuxPath) { return platform::MapToWindows(linuxPath); }
  // A null value name addresses the key's default value. The size is in bytes and includes the
  // terminating zero, so a text of 2 characters is written as (2 + 1) * 2 = 6 bytes.
  static void SetDefault(HKEY root, const std::u16string& key, const std::u16string& value) {
    ASSERT_EQ(
        RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * 2)),
        ERROR_SUCCESS);
  }
  // Registers a program under a bare name, as Windows finds programs that are not on its search path.
  void RegisterProgram(const std::u16string& name, const std::string& program) {
    // The path is stored in quotes so that a space in it cannot end the program's name early.
    SetDefault(HKEY_CURRENT_USER, kAppPaths + name, u"\"" + Win(program) + u"\"");
  }
  // The folder of the component's data below the user's application-data folder, created.
  std::string DataFolder(int csidl = CSIDL_APPDATA, const char16_t* below = u"\\Orvek\\pages") {
    // The special folder comes back as a Windows path and is mapped to the Linux path that the
    // file calls need. Creating folders that already exist is no error, so a test may call this
    // repeatedly for the same folder.
    WCHAR folder[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, csidl, TRUE));
    const std::string data = platform::MapToLinux(std::u16string(folder) + below).path;
    std::filesystem::create_directories(data);
    return data;
  }
  static std::string WriteFile(const std::string& path) {
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the path is handed back.
    std::ofstream(path) << "<html></html>";
    return path;
  }
  // Clears what an earlier launch left, so that the next wait cannot be satisfied by the old
  // record.
  void ForgetRecord(const std::string& name) { std::filesystem::remove(programs.RecordPath(name)); }

  testsupport::TempRoot root;
  testsupport::TestPrograms programs;
  testsupport::ScopedSearchPath path;
};

TEST_F(BrowserLaunchTest, WebAddressReachesTheBrowserAsOneArgument) {
  // The second address holds a space, quotes, a percent sign with a digit and a final backslash,
  // each of which could split or alter an argument if the address passed through a command line
  // unprotected. The third shows that the scheme is matched without regard to case.
  for (const char16_t* address :
       {u"http://example.com/", u"https://example.com/a b?q=\"x\"&y=%1\\", u"HTTPS://EXAMPLE.COM/UPPER"}) {
    ForgetRecord("xdg-open");
    OpenUrlInDefaultBrowser(address);
    EXPECT_EQ(programs.Recorded("xdg-open", kRecordBound), Arguments{Utf16ToUtf8(address)});
  }
}

TEST_F(BrowserLaunchTest, OtherAddressesAreRefusedAndNothingRuns) {
  const std::string page = WriteFile(DataFolder() + "/page.htm");
  const std::string outside = WriteFile(root.Path() + "/outside.htm");
  const std::string text = WriteFile(DataFolder() + "/notes.txt");
  // The link itself lies in the permitted folder and has a permitted extension, but its target
  // lies outside. It can only be refused by judging the location after links are followed.
  std::filesystem::create_symlink(outside, DataFolder() + "/link.htm");
  // The list covers foreign schemes, file addresses even for a page that would be accepted by its
  // path, a missing scheme, a single slash, an empty host, and line breaks inside an address.
  // Among the paths are a file outside the folder, a wrong extension, a missing file, a climb out
  // through parent folders and a relative path.
  const std::u16string refused[] = {
      u"javascript:alert(1)",
      u"file:///etc/passwd",
      u"file://" + Utf8ToUtf16(page),
      u"ftp://example.com/file",
      u"mailto:someone@example.com",
      u"example.com/page",
      u"http:/example.com",
      u"https://",
      u"https://example.com/\r\nInjected: header",
      u"",
      Win(outside),
      Win(text),
      Win(DataFolder() + "/link.htm"),
      Win(DataFolder() + "/missing.htm"),
      Win(DataFolder()) + u"\\..\\..\\..\\..\\..\\..\\..\\outside.htm",
      u"pages\\page.htm",
  };
  for (const std::u16string& address : refused) {
    // The check and the launch are tested separately, because the launch has to refuse by itself
    // even when a caller did not ask first.
    EXPECT_FALSE(IsBrowsableAddress(address.c_str())) << Utf16ToUtf8(address);
    OpenUrlInDefaultBrowser(address.c_str());
  }
  EXPECT_FALSE(IsBrowsableAddress(nullptr));
  OpenUrlInDefaultBrowser(nullptr);
  // One look after the whole loop covers every refused address. The long bound is left out because
  // no record is expected.
  EXPECT_FALSE(programs.Recorded("xdg-open"));
}

TEST_F(BrowserLaunchTest, ComponentsOwnPagesOpenByTheirLocation) {
  // The space and the upper-case extension are deliberate: the path must arrive as one argument,
  // and the extension must match in any case.
  const std::string page = WriteFile(DataFolder() + "/start page.HTML");
  ASSERT_TRUE(IsBrowsableAddress(Win(page).c_str()));
  OpenUrlInDefaultBrowser(Win(page).c_str());
  EXPECT_EQ(programs.Recorded("xdg-open", kRecordBound), Arguments{std::filesystem::canonical(page).string()});
}

TEST_F(BrowserLaunchTest, InstalledServicesPagesOpenFromTheSharedDataFolder) {
  const std::string services = DataFolder(CSIDL_COMMON_APPDATA, u"\\Orvek Shared\\Online Services Info");
  const std::string page = WriteFile(services + "/index.htm");
  // "Orvek Sharedx" starts with the same characters as "Orvek Shared", so a plain text prefix
  // comparison would accept this page. The comparison has to end at a folder boundary.
  const std::string sibling = WriteFile(DataFolder(CSIDL_COMMON_APPDATA, u"\\Orvek Sharedx") + "/index.htm");
  EXPECT_FALSE(IsBrowsableAddress(Win(sibling).c_str())) << "only the shared folder itself, not a name it begins";
  ASSERT_TRUE(IsBrowsableAddress(Win(page).c_str()));
  OpenUrlInDefaultBrowser(Win(page).c_str());
  EXPECT_EQ(programs.Recorded("xdg-open", kRecordBound), Arguments{std::filesystem::canonical(page).string()});
}

TEST_F(BrowserLaunchTest, PagesBesideTheComponentOpenByTheirLocation) {
  // This folder is not below the test's temporary root, so the process id keeps parallel runs from
  // using the same file, and the test must remove the file itself.
  const std::string page = WriteFile(platform::ComponentFolder() + "/orvek-page-" + std::to_string(getpid()) + ".htm");
  const bool browsable = IsBrowsableAddress(Win(page).c_str());
  OpenUrlInDefaultBrowser(Win(page).c_str());
  const auto recorded = programs.Recorded("xdg-open", kRecordBound);
  std::filesystem::remove(page);
  EXPECT_TRUE(browsable);
  // The page is already removed here, and canonical() fails for a missing file; weakly_canonical()
  // resolves the part of the path that still exists.
  EXPECT_EQ(recorded, Arguments{std::filesystem::weakly_canonical(page).string()});
}

// Without an opener the shell cannot open the address; the HTML file type's command runs instead.
class HtmlCommandFallback : public BrowserLaunchTest {
 protected:
  // The base fixture has already put its recorder folder on PATH. Replacing the whole path
  // afterwards hides that xdg-open, and with it an opener installed on the machine.
  HtmlCommandFallback() : onlyTools(root.Path() + "/tools", testsupport::ScopedSearchPath::Mode::Replace) {
    std::filesystem::create_directories(root.Path() + "/tools");
    // With PATH reduced to this one folder, mv must be linked into it to stay reachable by name
    // for the scripts.
    std::filesystem::create_symlink(MoveProgram(), root.Path() + "/tools/mv");
    browser = programs.WriteRecorder("browser.sh");
    // The extension names a file type, and the file type's key holds the open command that
    // SetCommand() writes. Both entries are needed for the lookup to reach the recorder.
    SetDefault(HKEY_CLASSES_ROOT, u".htm", u"orvektest.htmlfile");
  }
  static std::string MoveProgram() { return std::filesystem::exists("/usr/bin/mv") ? "/usr/bin/mv" : "/bin/mv"; }
  // The arguments are appended directly after the closing quote of the program, so callers begin
  // them with a space.
  void SetCommand(const std::u16string& arguments) {
    SetDefault(HKEY_CLASSES_ROOT, u"orvektest.htmlfile\\shell\\open\\command",
               u"\"" + Win(browser) + u"\"" + arguments);
  }

  testsupport::ScopedSearchPath onlyTools;
  std::string browser;
};

TEST_F(HtmlCommandFallback, QuotedPercentOneIsReplacedByTheAddress) {
  // The command is cut after the placeholder, so the tail never arrives. The quote inside the
  // address must survive as part of the second argument and not end it.
  SetCommand(u" -new \"%1\" --ignored-tail");
  OpenUrlInDefaultBrowser(u"https://example.com/a b\"c");
  EXPECT_EQ(programs.Recorded("browser.sh", kRecordBound), (Arguments{"-new", "https://example.com/a b\"c"}));
}

TEST_F(HtmlCommandFallback, UnquotedPercentOneOrNoneAtAll) {
  SetCommand(u" %1");
  OpenUrlInDefaultBrowser(u"http://example.com/plain");
  EXPECT_EQ(programs.Recorded("browser.sh", kRecordBound), Arguments{"http://example.com/plain"});
  ForgetRecord("browser.sh");
  // Without a placeholder the address is added as the last argument, after the command's own
  // flags.
  SetCommand(u" --flag");
  OpenUrlInDefaultBrowser(u"http://example.com/second");
  EXPECT_EQ(programs.Recorded("browser.sh", kRecordBound), (Arguments{"--flag", "http://example.com/second"}));
}

TEST_F(HtmlCommandFallback, RefusedAddressReachesNoCommand) {
  SetCommand(u" \"%1\"");
  OpenUrlInDefaultBrowser(u"javascript:alert(1)");
  EXPECT_FALSE(programs.Recorded("browser.sh"));
}

LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow(const char16_t* className) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PlainProcedure;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, className, u"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

// The first browser window found in a fixed order of class names is raised. With only the Mozilla
// window present it is chosen; once an IEFrame window exists that one wins, although the Mozilla
// window is still there. A refused address leaves the foreground window alone.
TEST_F(BrowserLaunchTest, BrowserWindowIsBroughtToTheFrontByClassOrder) {
  const HWND other = MakeWindow(u"OrvekOtherWindow");
  const HWND mozilla = MakeWindow(u"MozillaWindowClass");
  ASSERT_NE(mozilla, nullptr);
  SetForegroundWindow(other);
  OpenUrlInDefaultBrowser(u"javascript:void(0)");
  EXPECT_EQ(GetForegroundWindow(), other);
  OpenUrlInDefaultBrowser(u"https://example.com/");
  EXPECT_EQ(GetForegroundWindow(), mozilla);
  const HWND explorer = MakeWindow(u"IEFrame");
  // The foreground is moved away again, so the next check cannot pass merely because a newly
  // created window was in front.
  SetForegroundWindow(other);
  OpenUrlInDefaultBrowser(u"https://example.com/");
  EXPECT_EQ(GetForegroundWindow(), explorer);
  for (const HWND window : {other, mozilla, explorer}) DestroyWindow(window);
  EXPECT_TRUE(programs.Recorded("xdg-open", kRecordBound));
}

TEST_F(BrowserLaunchTest, HomePageGoesToTheRegisteredExplorerElseToTheDefaultBrowser) {
  ASSERT_TRUE(OpenHomePageInInternetExplorer());
  EXPECT_EQ(programs.Recorded("xdg-open", kRecordBound), Arguments{Utf16ToUtf8(kMakerHomePage)});
  // Until this registration the home page went to the default browser. The same call now finds the
  // program under App Paths and starts it instead.
  RegisterProgram(u"iexplore.exe", programs.WriteRecorder("explorer.sh"));
  ASSERT_TRUE(OpenHomePageInInternetExplorer());
  EXPECT_EQ(programs.Recorded("explorer.sh", kRecordBound), Arguments{Utf16ToUtf8(kMakerHomePage)});
}

TEST_F(BrowserLaunchTest, ResetWithoutAResetProgramRestoresTheBrowserDefaults) {
  CRegistry user(HKEY_CURRENT_USER);
  const char16_t* main = u"Software\\Microsoft\\Internet Explorer\\Main";
  // Starts from the opposite text, so the "yes" read later must have been written by the reset.
  ASSERT_TRUE(user.WriteString(main, u"Disable Script Debugger", u"no"));
  ASSERT_TRUE(ResetInternetExplorer());
  CString text;
  ASSERT_TRUE(user.ReadString(main, u"Error Dlg Displayed On Every Error", text));
  EXPECT_EQ(text, CString(u"no"));
  ASSERT_TRUE(user.ReadString(main, u"Disable Script Debugger", text));
  EXPECT_EQ(text, CString(u"yes"));
  ASSERT_TRUE(user.ReadString(main, u"DisableScriptDebuggerIE", text));
  EXPECT_EQ(text, CString(u"yes"));
}

TEST_F(BrowserLaunchTest, ResetProgramsExitCodeIsTheResult) {
  RegisterProgram(u"RunDll32.exe", programs.WriteRecorder("reset.sh"));
  EXPECT_TRUE(ResetInternetExplorer());
  // No waiting bound is needed, because the reset returns only after the program has ended and its
  // record is complete.
  EXPECT_EQ(programs.Recorded("reset.sh"), (Arguments{"InetCpl.cpl,", "ResetIEtoDefaults"}));
  CString text;
  // A reset program that ran replaces the built-in defaults, so this value must still be absent.
  EXPECT_FALSE(CRegistry(HKEY_CURRENT_USER)
                   .ReadString(u"Software\\Microsoft\\Internet Explorer\\Main", u"Disable Script Debugger", text));
  // The recorder now ends with exit code 3; a nonzero code makes the reset report failure.
  RegisterProgram(u"RunDll32.exe", programs.WriteRecorder("failing-reset.sh", 3));
  EXPECT_FALSE(ResetInternetExplorer());
}

// A window procedure has no parameter for test data, so the path is shared through this global. It
// must be set before the message is dispatched.
std::string g_releasePath;

// Handling the posted message is what lets the reset program end.
LRESULT CALLBACK ReleasingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) std::ofstream(g_releasePath) << "go";
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(BrowserLaunchTest, ResetKeepsDispatchingTheThreadsMessagesWhileItWaits) {
  g_releasePath = programs.Folder() + "/release";
  // The program ends with 0 once the window has handled its message; after about ten seconds it gives up with 9.
  const std::string reset =
      programs.WriteScript("waiting-reset.sh", "n=0; while [ ! -e '" + g_releasePath +
                                                   "' ]; do n=$((n+1)); [ $n -gt 200 ] && exit 9; "
                                                   "sleep 0.05; done; exit 0");
  RegisterProgram(u"RunDll32.exe", reset);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ReleasingProcedure;
  windowClass.lpszClassName = u"OrvekResetWatcher";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(0, u"OrvekResetWatcher", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Posting only queues the message; it is handled when this thread dispatches it inside
  // ResetInternetExplorer(). A wait that blocked the thread would leave it queued, the script
  // would give up with 9, and the reset would return false.
  ASSERT_TRUE(PostMessageW(window, WM_APP + 7, 0, 0));
  EXPECT_TRUE(ResetInternetExplorer());
  DestroyWindow(window);
}

}  // namespace
