// The community base and the plug-in loader: the id map, the enabled codes, descriptions, and the sample plug-in
// planted in a component folder of the test's own, loaded, listed and driven, beside planted files that break a rule
// of loading.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/types/WideString.h"
#include "qsa/core/RkCommunityBase.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkUserDataTestSupport.h"

namespace {

// Gives the base an id and a short code directly, so its own rules for ids, codes and info records
// can be tested with no plug-in library behind it.
class TestCommunity : public CRkCommunityBase {
 public:
  TestCommunity(DWORD id, const WCHAR* code) {
    m_info.communityId = id;
    m_shortCode = code;
  }
};

class CommunityBaseTest : public userdatatest::UserDataTest {};

// The object's own id is 4, yet MapId also answers for 2, so the map is not tied to the object's
// id: 4 becomes 17, 2 stays 2 and 3 is refused. The base has nothing to invoke, so InvokeWithId
// gives E_NOTIMPL even for its own id.
TEST_F(CommunityBaseTest, CommunityIdsMapToServiceIds) {
  TestCommunity community(4, u"ms");
  DWORD serviceId = 0;
  EXPECT_EQ(S_OK, community.MapId(4, &serviceId));
  EXPECT_EQ(17u, serviceId);
  EXPECT_EQ(S_OK, community.MapId(2, &serviceId));
  EXPECT_EQ(2u, serviceId);
  EXPECT_EQ(E_INVALIDARG, community.MapId(3, &serviceId));
  EXPECT_EQ(E_NOTIMPL, community.InvokeWithId(4));
}

// Before this test writes a setting, YT counts as enabled; an empty or unknown code does not.
TEST_F(CommunityBaseTest, EnabledCodes) {
  EXPECT_TRUE(CRkCommunityBase::IsCommunityEnabled(u"YT"));
  EXPECT_FALSE(CRkCommunityBase::IsCommunityEnabled(u""));
  EXPECT_FALSE(CRkCommunityBase::IsCommunityEnabled(u"xx"));
  // The blanks around the codes are part of the test: both vi and sc must still be found. A
  // written list replaces the earlier one, so yt is off from here on.
  ASSERT_TRUE(m_app.WriteProfileString(u"community", u"enabled", u" vi , sc"));
  EXPECT_TRUE(CRkCommunityBase::IsCommunityEnabled(u"sc"));
  EXPECT_FALSE(TestCommunity(1, u"yt").IsEnabled());
  EXPECT_TRUE(TestCommunity(16, u"vi").IsEnabled());
  EXPECT_FALSE(TestCommunity(16, u"").IsEnabled());
}

TEST_F(CommunityBaseTest, InfoCopiesTheSmallerSizeAndSaysHowMuch) {
  TestCommunity community(16, u"vi");
  auto record = std::make_unique<TCommunityInfo>();
  // The 0xAB fill makes every byte that GetInfo leaves alone recognisable afterwards.
  std::memset(record.get(), 0xAB, sizeof(TCommunityInfo));
  // A caller that claims 100 bytes gets 100 bytes. The start of pluginData0 lies within them and
  // becomes 0, while communityId lies beyond them and keeps 0xABABABAB.
  record->cbSize = 100;
  ASSERT_EQ(S_OK, community.GetInfo(16, record.get()));
  EXPECT_EQ(100u, record->cbSize);
  EXPECT_EQ(0, record->pluginData0[0]);
  EXPECT_EQ(0xABABABABu, record->communityId);
  record->cbSize = 0;
  EXPECT_EQ(E_INVALIDARG, community.GetInfo(16, record.get()));
  record->cbSize = sizeof(TCommunityInfo);
  // The size is right this time, so the refusal comes from id 1, which is not this community's 16.
  EXPECT_EQ(E_INVALIDARG, community.GetInfo(1, record.get()));
  // The comma expression sets the size to 0 first and then yields the record, so SetInfo is handed
  // a record of size 0.
  EXPECT_EQ(E_INVALIDARG, community.SetInfo(&(record->cbSize = 0, *record)));
  EXPECT_FALSE(community.SupportsListKind(1));
  EXPECT_TRUE(community.SupportsListKind(2));
}

// A component folder of its own, holding the planted files, made the component's while the test runs.
class PluginLoaderTest : public userdatatest::UserDataTest {
 protected:
  PluginLoaderTest() : m_folder(m_root.Path() + "/component") {
    std::filesystem::create_directories(m_folder);
    // Planted for every test, since MakeComponentFolder loads it; m_folder must already be set, as
    // Plant builds its path from it.
    Plant("libcomponent_anchor.so", 0755);
  }
  // Plug-ins go first, while the component module is still in place. The anchor is freed last,
  // after the resource handle and the component module no longer refer to it. m_anchor is null if
  // MakeComponentFolder was not called or its load failed.
  ~PluginLoaderTest() override {
    m_data.UnloadCommunityPlugins();
    if (m_anchor != nullptr) {
      AfxSetResourceHandle(nullptr);
      platform::hooks::ClearComponentModule(m_anchor);
      FreeLibrary(m_anchor);
    }
  }
  // A copy of the sample plug-in under the name with the mode.
  void Plant(const std::string& name, mode_t mode) {
    const std::filesystem::path target = m_folder + "/" + name;
    std::filesystem::copy_file(ORVEK_COMMUNITY_SAMPLE, target, std::filesystem::copy_options::overwrite_existing);
    // Set explicitly after the copy, so the mode is exact whatever the sample's own mode or the
    // umask; the loading rules depend on these bits.
    chmod(target.c_str(), mode);
  }
  // The anchor makes the folder the component's; it is no plug-in by its name.
  void MakeComponentFolder() {
    // The Z: prefix turns the Linux path into a drive path of the kind LoadLibraryW takes.
    m_anchor = LoadLibraryW(CString(Utf8ToUtf16("Z:" + m_folder + "/libcomponent_anchor.so")).GetString());
    ASSERT_NE(nullptr, m_anchor);
    platform::hooks::SetComponentModule(m_anchor);
    // The anchor has no strings: they come from the test program's table.
    AfxSetResourceHandle(GetModuleHandleW(nullptr));
  }

  std::string m_folder;
  HMODULE m_anchor = nullptr;
};

// Drives one loaded plug-in through the user data's calls in turn: list, query, invoke, map,
// service URLs and unload. The order matters, because the host's reference count is checked after
// the load and again after the unload.
TEST_F(PluginLoaderTest, SamplePluginIsLoadedListedAndDriven) {
  Plant("libcommunity_sample.so", 0755);
  MakeComponentFolder();
  ASSERT_TRUE(m_data.LoadCommunityPlugins(&m_host, 0));
  EXPECT_GT(m_host.references.load(), 1u);
  std::vector<TCommunityInfo> list(kCommunityListEntries);
  ASSERT_EQ(S_OK, m_data.GetCommunityList(&m_host, kCommunityListKind, list.data()));
  EXPECT_EQ(sizeof(TCommunityInfo), list[0].cbSize);
  EXPECT_EQ(1u, list[0].communityId);
  EXPECT_EQ(u"Sample video community", std::u16string(reinterpret_cast<const char16_t*>(list[0].pluginData0)));
  // One plug-in fills one entry; the next one has size 0.
  EXPECT_EQ(0u, list[1].cbSize);
  EXPECT_EQ(E_FAIL, m_data.GetCommunityList(&m_host, 1, list.data()));
  DWORD count = 9;
  EXPECT_EQ(S_OK, m_data.QueryCommunities(&m_host, 1, &count));
  EXPECT_EQ(E_FAIL, m_data.QueryCommunities(&m_host, 16, &count));
  // Invoked twice on purpose: a repeated call must succeed as well. The data call below expects 42
  // after these two calls, as does the central object test, so keep the sequence and the number
  // together.
  EXPECT_EQ(S_OK, m_data.InvokeCommunityWithId(1));
  EXPECT_EQ(S_OK, m_data.InvokeCommunityWithId(1));
  DWORD data = 0;
  EXPECT_EQ(S_OK, m_data.InvokeCommunityWithData(&data, 1, 40));
  EXPECT_EQ(42u, data);
  EXPECT_EQ(E_INVALIDARG, m_data.InvokeCommunityWithData(nullptr, 1, 40));
  // Id 0 is an invalid argument, while 4, a proper id that no loaded plug-in has, is a plain
  // failure.
  EXPECT_EQ(E_INVALIDARG, m_data.InvokeCommunityWithId(0));
  EXPECT_EQ(E_FAIL, m_data.InvokeCommunityWithId(4));
  DWORD serviceId = 0;
  EXPECT_EQ(S_OK, m_data.MapCommunityId(1, &serviceId));
  EXPECT_EQ(15u, serviceId);
  TServiceUrls urls{};
  // The record's size has to be filled in before the call, as for the community info records.
  urls.cbSize = sizeof urls;
  ASSERT_EQ(S_OK, m_data.GetServiceURL(&m_host, &urls, u"youtube"));
  EXPECT_EQ(u"https://community.example/upload", std::u16string(urls.serviceUrl));
  EXPECT_EQ(u"Sample video community", std::u16string(urls.windowTitle));
  EXPECT_EQ(u"#LOGIN_NAME_LABEL#", std::u16string(urls.loginNameLabel));
  // Unloaded here rather than left to the destructor, so that the plug-in's references are gone
  // before they are counted. The destructor's second unload then finds nothing loaded.
  m_data.UnloadCommunityPlugins();
  // The user data still keeps the host of its last call.
  EXPECT_EQ(2u, m_host.references.load());
}

TEST_F(PluginLoaderTest, PluginsThatBreakARuleStayUnloaded) {
  struct Case {
    const char* name;
    mode_t mode;
  };
  // Each copy breaks one rule: 0775 lets the group write, 0757 lets others write, libsample.so
  // lacks the community_ part and community_sample.so lacks the lib prefix. The library is the
  // same sample that loads elsewhere, so its content is not the cause.
  for (const Case& c : {Case{"libcommunity_shared.so", 0775}, Case{"libcommunity_open.so", 0757},
                        Case{"libsample.so", 0755}, Case{"community_sample.so", 0755}}) {
    Plant(c.name, c.mode);
  }
  std::ofstream(m_folder + "/libcommunity_text.so") << "not a library";
  MakeComponentFolder();
  EXPECT_FALSE(m_data.LoadCommunityPlugins(&m_host, 0));
  EXPECT_EQ(1u, m_host.references.load());
  std::vector<TCommunityInfo> list(kCommunityListEntries);
  EXPECT_EQ(E_FAIL, m_data.GetCommunityList(&m_host, kCommunityListKind, list.data()));
  DWORD count = 0;
  // With no plug-in loaded id 1 is an invalid argument; with the sample loaded an unknown id gives
  // E_FAIL instead.
  EXPECT_EQ(E_INVALIDARG, m_data.InvokeCommunityWithId(1));
  EXPECT_EQ(E_FAIL, m_data.QueryCommunities(&m_host, 1, &count));
}

TEST_F(PluginLoaderTest, DisabledCodeIsNotLoadedAndCodesAreCounted) {
  Plant("libcommunity_sample.so", 0755);
  MakeComponentFolder();
  // Written before the load, which consults the setting: the sample's code is not in the list, so
  // the load finds nothing to keep.
  ASSERT_TRUE(m_app.WriteProfileString(u"community", u"enabled", u"ms"));
  EXPECT_FALSE(m_data.LoadCommunityPlugins(&m_host, 0));
  DWORD count = 0;
  // Id 0 asks for the number of enabled codes instead of looking for a plug-in, so it succeeds
  // although nothing was loaded.
  EXPECT_EQ(S_OK, m_data.QueryCommunities(&m_host, 0, &count));
  EXPECT_EQ(1u, count);
  ASSERT_TRUE(m_app.WriteProfileString(u"community", u"enabled", u"yt,ms,vi,sc,xx"));
  // Counting needs no host. Five codes are listed but xx is not a known one, which leaves 4.
  EXPECT_EQ(S_OK, m_data.QueryCommunities(nullptr, 0, &count));
  EXPECT_EQ(4u, count);
}

// The sample is planted and could be loaded, so the failures come from the null host alone. The
// list call reports it as an invalid argument, the other two as E_FAIL.
TEST_F(PluginLoaderTest, NullContextLoadsNothing) {
  Plant("libcommunity_sample.so", 0755);
  MakeComponentFolder();
  std::vector<TCommunityInfo> list(kCommunityListEntries);
  EXPECT_EQ(E_INVALIDARG, m_data.GetCommunityList(nullptr, kCommunityListKind, list.data()));
  DWORD count = 0;
  EXPECT_EQ(E_FAIL, m_data.QueryCommunities(nullptr, 1, &count));
  TServiceUrls urls{};
  urls.cbSize = sizeof urls;
  EXPECT_EQ(E_FAIL, m_data.GetServiceURL(nullptr, &urls, u"youtube"));
}

// The central object offers the plug-ins as IRkCommunity, and its own community base forwards to the plug-in of the
// id it is given.
TEST_F(PluginLoaderTest, CentralObjectReachesThePluginsThroughBothParts) {
  Plant("libcommunity_sample.so", 0755);
  MakeComponentFolder();
  // The object starts with one reference, and QueryInterface adds the one that community holds.
  CRkQsa2* object = new CRkQsa2(nullptr);
  IRkCommunity* community = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_IRkCommunity, reinterpret_cast<void**>(&community)));
  DWORD count = 0;
  // Nothing here calls LoadCommunityPlugins; this query hands over the host before the base part
  // is asked to reach the plug-in.
  ASSERT_EQ(S_OK, community->QueryCommunities(&m_host, 1, &count));
  // A plain pointer to another part of the same object, holding no reference, so it must not be
  // used after the last Release.
  CRkCommunityBase* base = object;
  EXPECT_EQ(S_OK, base->InvokeWithId(1));
  EXPECT_EQ(S_OK, base->InvokeWithId(1));
  DWORD data = 0;
  EXPECT_EQ(S_OK, base->InvokeWithData(&data, 1, 40));
  EXPECT_EQ(42u, data);
  DWORD serviceId = 0;
  EXPECT_EQ(S_OK, base->MapId(1, &serviceId));
  EXPECT_EQ(15u, serviceId);
  EXPECT_EQ(E_INVALIDARG, base->MapId(0, &serviceId));
  community->Release();
  EXPECT_EQ(0u, object->Release());
  // The object has gone and has given back what it took; the one reference left is the host's own.
  EXPECT_EQ(1u, m_host.references.load());
}

}  // namespace
