// The language resource library: found in the component's folder by the host's language code, named by the host
// (only inside that folder) or by setting localization (anywhere), opened as a bundle and made current, and a run's
// library given back when the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/fs/DriveMap.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/ui/MessageBox.h"
#include "support/ResourceBundleWriter.h"
#include "tests/qsa/base/ScopedStringTable.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// The folder of the running test program, read from the Linux link to the executable. The
// component looks for its language libraries there, so the bundles are written beside the program.
std::string ComponentFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

// A library whose string 3 is text, as a bundle file at linuxPath; removed with the object.
class LanguageBundle {
 public:
  LanguageBundle(std::string linuxPath, const std::u16string& text) : m_path(std::move(linuxPath)) {
    // String tables are stored in blocks of 16, so id 3 is entry 3 of block 1. The three empty
    // strings fill ids 0 to 2.
    const std::string strings = testsupport::StringBlock({u"", u"", u"", text});
    testsupport::WriteBytes(m_path, testsupport::BundleBytes({{6, 1, 0, strings}}));
  }
  // The destructor removes the file, so a copy would delete it while the first object still needs
  // it.
  LanguageBundle(const LanguageBundle&) = delete;
  LanguageBundle& operator=(const LanguageBundle&) = delete;
  ~LanguageBundle() { std::filesystem::remove(m_path); }

 private:
  std::string m_path;
};

class LanguageProbe : public CRkQsa2 {
 public:
  LanguageProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_pCallback;
};

class RkQsaHostLanguageLibraryTest : public AppFixture {
 protected:
  RkQsaHostLanguageLibraryTest() {
    m_host.Offer(IID_IRkQsaCB_AppInfo);
    // The process id goes into the file names because the program's folder is shared, and test
    // processes running side by side must not find each other's bundles.
    m_tag = "t" + std::to_string(getpid());
  }
  ~RkQsaHostLanguageLibraryTest() override { EXPECT_EQ(m_object->Release(), 0u); }

  // Loads through the host, reads string 3 of the current resources and gives the previous module back.
  std::u16string LoadedText(bool* loaded = nullptr) {
    const HINSTANCE before = AfxGetResourceHandle();
    // The result is the module that was current before, not the new one; null means that nothing
    // was loaded.
    const HINSTANCE previous = m_object->LoadResourceLibrary(m_host.Unknown());
    if (loaded != nullptr) *loaded = previous != nullptr;
    if (previous == nullptr) {
      EXPECT_EQ(AfxGetResourceHandle(), before) << "nothing loaded, nothing changed";
      return u"";
    }
    EXPECT_EQ(previous, before);
    CString text;
    text.LoadString(3);
    const HINSTANCE library = AfxGetResourceHandle();
    // The old module is made current again before the library is freed, so the resource handle
    // never points at an unloaded module.
    AfxSetResourceHandle(previous);
    FreeLibrary(library);
    return Text(text);
  }

  std::string m_tag;
  FakeHost m_host;
  // Gives the program's own resources a string 3 as well, so a lookup that misses the bundle
  // yields own and not the expected text.
  ScopedStringTable m_own{3, u"own"};
  LanguageProbe* m_object = new LanguageProbe();
};

// With process id 1234 the file is orvekqsa_t1234-Q4.dll and the host's code is xq-Q4. The
// language part does not match, so the library is found by its country alone. The code xq-ZZ
// matches neither part and loads nothing.
TEST_F(RkQsaHostLanguageLibraryTest, TheLibraryIsFoundByTheLanguageOrTheCountryOfTheHostsCode) {
  const std::string country = "Q" + std::to_string(getpid() % 10);
  LanguageBundle bundle(ComponentFolder() + "/orvekqsa_" + m_tag + "-" + country + ".dll", u"from the folder");
  m_host.languageCode = u"xq-" + std::u16string(country.begin(), country.end());
  EXPECT_EQ(LoadedText(), u"from the folder");
  m_host.languageCode = u"xq-ZZ";
  bool loaded = true;
  EXPECT_EQ(LoadedText(&loaded), u"");
  EXPECT_FALSE(loaded);
}

TEST_F(RkQsaHostLanguageLibraryTest, TheHostsNameCountsOnlyInsideTheComponentsFolder) {
  const std::string name = "orvekqsa_" + m_tag + "-host.dll";
  LanguageBundle inFolder(ComponentFolder() + "/" + name, u"named by the host");
  // A real library at the refused full path, so that the refusal is due to the place and not to a
  // missing file.
  LanguageBundle outside(m_root.DriveC() + "/" + name, u"outside");
  m_host.Offer(IID_IRkQsaCB_GetResourceFileName);
  m_host.resourceFileName = std::u16string(name.begin(), name.end());
  EXPECT_EQ(LoadedText(), u"named by the host");
  // Both names are built before the loop starts, so assigning resourceFileName inside it does not
  // alter the second one.
  for (const std::u16string& refused : {u"C:\\" + m_host.resourceFileName, u"..\\" + m_host.resourceFileName}) {
    m_host.resourceFileName = refused;
    bool loaded = true;
    EXPECT_EQ(LoadedText(&loaded), u"");
    EXPECT_FALSE(loaded);
  }
}

// The same kind of full path that is refused from the host is accepted from the setting.
TEST_F(RkQsaHostLanguageLibraryTest, TheLocalizationSettingMayNameAFullPath) {
  LanguageBundle bundle(m_root.DriveC() + "/set.dll", u"from the setting");
  ASSERT_TRUE(m_app.WriteProfileString(u"main", u"localization", u"C:\\set.dll"));
  EXPECT_EQ(LoadedText(), u"from the setting");
}

TEST_F(RkQsaHostLanguageLibraryTest, ARunGivesItsLibraryBackWhenItEnds) {
  LanguageBundle bundle(m_root.DriveC() + "/run.dll", u"run");
  ASSERT_TRUE(m_app.WriteProfileString(u"main", u"localization", u"C:\\run.dll"));
  const HINSTANCE before = AfxGetResourceHandle();
  HINSTANCE during = nullptr;
  // The run shows a message box, and the responder uses that moment to note which resource module
  // is current while the run is under way.
  auto previous = platform::SetMessageBoxResponder([&](HWND, std::u16string, std::u16string, UINT) {
    during = AfxGetResourceHandle();
    return IDOK;
  });
  m_object->QSA_RunQSA(m_host.Unknown(), 7, QSA_RUNFLAGS_NONE);
  // The responder holds references to local variables, so it has to be replaced before the test
  // returns.
  platform::SetMessageBoxResponder(std::move(previous));
  EXPECT_NE(during, nullptr);
  EXPECT_NE(during, before);
  // Together with the two checks above this shows that the library was current during the run and
  // that the former module came back afterwards.
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

}  // namespace
