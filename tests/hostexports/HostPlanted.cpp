// Libraries planted in the component's folder stay unloaded: the host loads a copy of the component and its modules
// from a folder of the run's own, plants beside it a community plug-in that its group may write, a plug-in named
// otherwise and a language library that is code, and drives the operations that look for them. The owner's own
// plug-in is loaded, none of the planted files ever shows among the process's mappings.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaFeatures.h"
#include "orvekqsa/IRkUserData.h"
#include "orvekqsa/RkCommunityPlugin.h"
#include "support/ProcessMaps.h"

namespace hostexports {

namespace {

namespace fs = std::filesystem;

constexpr char kOwnPlugin[] = "libcommunity_sample.so";
constexpr char kGroupWritablePlugin[] = "libcommunity_x.so";
constexpr char kOtherName[] = "community_y.so";
constexpr char kCodeLanguageLibrary[] = "orvekqsa-FR.so";
// The service id of the sample plug-in's community.
constexpr DWORD kPluginService = 15;

// Copies every library of the component's build folder into folder; the copy of the component's path.
fs::path CopyComponent(const fs::path& library, const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(library.parent_path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".so") {
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
      fs::permissions(folder / entry.path().filename(), fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::group_exec | fs::perms::others_read |
                                                             fs::perms::others_exec);
    }
  }
  return folder / library.filename();
}

void Plant(const fs::path& folder) {
  const fs::path plugin = folder / kOwnPlugin;
  for (const char* name : {kGroupWritablePlugin, kOtherName, kCodeLanguageLibrary}) {
    fs::copy_file(plugin, folder / name, fs::copy_options::overwrite_existing);
  }
  chmod((folder / kGroupWritablePlugin).c_str(), 0775);
}

void DriveSearches(IRkQsa* object, CountingHost& host) {
  if (IRkQsa_NewsFeed* news = Query<IRkQsa_NewsFeed>(object, IID_IRkQsa_NewsFeed)) {
    news->LoadResourceLibrary(&host);
    news->Release();
  } else {
    HOST_CHECK(!"the object offers IRkQsa_NewsFeed");
  }
  HOST_CHECK(host.resourceName.asked >= 1);
  if (IRkCommunity* community = Query<IRkCommunity>(object, IID_IRkCommunity)) {
    std::vector<TCommunityInfo> list(kCommunityListEntries);
    HOST_CHECK(community->GetCommunityList(&host, kCommunityListKind, list.data()) == kOk);
    const DWORD firstId = list[0].communityId;
    HOST_CHECK(firstId == 1);
    const DWORD secondSize = list[1].cbSize;
    // One plug-in only: the group-writable copy of the same community was not taken.
    HOST_CHECK(secondSize == 0);
    community->Release();
  } else {
    HOST_CHECK(!"the object offers IRkCommunity");
  }
  if (IRkUserData* userData = Query<IRkUserData>(object, IID_IRkUserData)) {
    WCHAR alias[64] = {};
    if (userData->GetServiceAlias(kPluginService, alias, 64) == kOk) {
      TServiceUrls urls{};
      urls.cbSize = sizeof urls;
      HOST_CHECK(userData->GetServiceURL(&host, &urls, alias) == kOk);
    }
    userData->Release();
  }
}

}  // namespace

void RunPlanted(const CaseArguments& arguments) {
  WriteOverrides("community*enabled=yt\n");
  const fs::path folder = RunRoot() / "component";
  const fs::path copy = CopyComponent(arguments.library, folder);
  Plant(folder);
  CountingHost host;
  host.resourceName.fileName = std::u16string(kCodeLanguageLibrary, kCodeLanguageLibrary + sizeof kCodeLanguageLibrary - 1);
  {
    const HostLibrary library(copy.string());
    HOST_CHECK(library.IsComplete());
    if (!library.IsComplete()) return;
    HOST_CHECK(testsupport::IsMapped(copy.string()));
    HOST_CHECK(library.Functions().setHost(&host) == kOk);
    IRkQsa* object = library.Functions().create();
    HOST_CHECK(object != nullptr);
    if (object == nullptr) return;
    DriveSearches(object, host);
    HOST_CHECK(testsupport::IsMapped((folder / kOwnPlugin).string()));
    for (const char* planted : {kGroupWritablePlugin, kOtherName, kCodeLanguageLibrary}) {
      const bool mapped = testsupport::IsMapped((folder / planted).string());
      if (mapped) std::fprintf(stderr, "%s was loaded\n", planted);
      HOST_CHECK(!mapped);
    }
    HOST_CHECK(object->Release() == 0);
  }
  HOST_CHECK(host.Balanced());
}

}  // namespace hostexports
