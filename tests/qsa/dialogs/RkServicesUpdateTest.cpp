// Where the installed services live: the services folder from its setting or the registry (created, and written
// back when the registry named none) and the language suffix of the installed services ini file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/ShellFolders.h"
#include "qsa/base/Registry.h"
#include "qsa/base/SettingsTestSupport.h"
#include "qsa/dialogs/RkQsaDlgOwner.h"
#include "qsa/dialogs/RkServicesUpdate.h"

namespace {

using settingstest::LinuxPath;
using settingstest::Text;

// An owner with the test's languages, mandator and services variant.
class ServicesOwner : public CRkQsaDlgOwner {
 public:
  bool CB_IsStatusLineShown() override { return true; }
  bool CB_IsAbortRequested() override { return false; }
  void CB_GetQuimbrelDownload(TQuimbrelDownloadInfo*) override {}
  void CB_GetQuimbrelSetting(TQuimbrelDownloadInfo*) override {}
  // Zeroing the list first leaves the entries past count at 0. The ids keep the order of
  // m_languages, which is the order of preference the suffix tests count on.
  HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* languages, IUnknown*) override {
    *languages = {};
    languages->count = static_cast<DWORD>(m_languages.size());
    for (size_t i = 0; i < m_languages.size(); ++i) languages->languageIds[i] = m_languages[i];
    return S_OK;
  }
  CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown*) override {
    *out = m_mandator;
    return out;
  }
  // Selects which services the folder belongs to; the folder test shows 0 and 1 leading to two
  // different default folders.
  DWORD GetRunServicesVariant() override { return m_variant; }

  std::vector<DWORD> m_languages;
  CString m_mandator;
  DWORD m_variant = 0;
};
constexpr LPCWSTR kFolderKey = u"Software\\Orvek\\oservices";

class ServicesPathTest : public ::testing::Test {
 protected:
  void SetSetting(LPCWSTR key, LPCWSTR value) { ASSERT_TRUE(m_app.WriteProfileString(u"rkserv", key, value)); }
  // Asking for the path also creates the folder, which Install needs, since an ofstream makes a
  // file but not its missing directory.
  CString Folder() {
    CString folder;
    CRkServicesUpdate::GetServicesPath(folder, m_owner);
    return folder;
  }
  // An empty file of the services folder.
  void Install(const std::string& name) { std::ofstream(LinuxPath(Folder()) + "/" + name) << "[version]\n"; }
  std::u16string Suffix() {
    CString suffix;
    CRkServicesUpdate::GetServicesLangExt(suffix, m_owner);
    return Text(suffix);
  }
  // Replaces both answers together, so a test that wants no mandator passes an empty string rather
  // than leaving the last one in place.
  void Languages(std::initializer_list<DWORD> ids, const CString& mandator) {
    m_owner.m_languages = ids;
    m_owner.m_mandator = mandator;
  }

  // Declared first, so the temporary root exists before the app that keeps its settings there and
  // is removed after it.
  testsupport::TempRoot m_root;
  settingstest::SettingsApp m_app;
  ServicesOwner m_owner;
};

TEST_F(ServicesPathTest, ADefaultFolderLiesBelowCommonDataIsCreatedAndRemembered) {
  WCHAR common[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE));
  const CString expected = CString(common) + u"\\Orvek Shared\\Online Services Info";
  EXPECT_EQ(Text(Folder()), Text(expected));
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPath(expected)));
  CString remembered;
  EXPECT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).ReadString(kFolderKey, u"ProgramPath", remembered));
  EXPECT_EQ(Text(remembered), Text(expected));
  // By now the registry remembers the folder of variant 0. A different answer for variant 1 shows
  // that it does not read that entry.
  m_owner.m_variant = 1;
  EXPECT_EQ(Text(Folder()), Text(CString(common) + u"\\Orvek Shared\\Ring Tone Info")) << "the variant's entry";
}

TEST_F(ServicesPathTest, AnExistingFolderSettingWinsAndTheRegistryFolderIsCreated) {
  std::filesystem::create_directories(LinuxPath(u"C:\\mine"));
  SetSetting(u"directory", u"C:\\mine\\");
  EXPECT_EQ(Text(Folder()), u"C:\\mine");
  // No folder of this name exists, so the setting is passed over and the registry's path is used.
  SetSetting(u"directory", u"Named Elsewhere");
  ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteString(kFolderKey, u"ProgramPath", u"C:\\from\\registry\\deep"));
  EXPECT_EQ(Text(Folder()), u"C:\\from\\registry\\deep");
  // Neither from nor registry existed, so the missing parents are created along with the last
  // folder.
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPath(u"C:\\from\\registry\\deep")));
}

TEST_F(ServicesPathTest, TheSuffixIsTheFirstInstalledLanguageWithItsMandator) {
  // The low ten bits of an id are its language: 0x0407 and 0x0c07 both give 7, while 0x0409 gives
  // 9. That makes 0x0c07 a relative of the first choice.
  Languages({0x0407, 0x0409}, CString());
  EXPECT_EQ(Suffix(), u"") << "nothing installed";
  // Each file installed from here on is a better match than those before it, so earlier files can
  // stay and the answer must still change.
  Install("services_0409.ini");
  EXPECT_EQ(Suffix(), u"_0409");
  Install("services_0c07.ini");
  EXPECT_EQ(Suffix(), u"_0c07") << "another country of the first language comes before the second language";
  Install("services_0407.ini");
  EXPECT_EQ(Suffix(), u"_0407");
  // With a mandator set, the plain services_0407.ini no longer counts, and the suffix stays empty
  // until that mandator's own file is there.
  Languages({0x0407}, CString(u"acme"));
  EXPECT_EQ(Suffix(), u"");
  Install("services_0407_m_acme.ini");
  EXPECT_EQ(Suffix(), u"_0407_m_acme");
  Languages({0x0407}, CString(u"orvek"));
  EXPECT_EQ(Suffix(), u"_0407") << "the maker's own mandator adds nothing";
  CString ini;
  CRkServicesUpdate::GetServicesIniName(ini, m_owner);
  EXPECT_EQ(Text(ini), Text(Folder() + u"\\services_0407.ini"));
}

TEST_F(ServicesPathTest, AFolderNamedLikeTheIniFileIsNoInstalledFile) {
  Languages({0x0407}, CString());
  // The name matches exactly but belongs to a directory, so a check for mere existence would
  // wrongly answer _0407.
  std::filesystem::create_directories(LinuxPath(Folder()) + "/services_0407.ini");
  EXPECT_EQ(Suffix(), u"");
}

}  // namespace
