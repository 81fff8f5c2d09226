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

// Plants the files beside the component, made from its own plug-in, which waits outside the folder in spare.
void Plant(const fs::path& folder, const fs::path& spare) {
  const fs::path plugin = folder / kOwnPlugin;
  for (const char* name : {kGroupWritablePlugin, kOtherName, kCodeLanguageLibrary}) {
    fs::copy_file(plugin, folder / name, fs::copy_options::overwrite_existing);
  }
  chmod((folder / kGroupWritablePlugin).c_str(), 0775);
  fs::rename(plugin, spare);
}

// The community ids the object lists; none when the list fails.
std::vector<DWORD> ListedCommunities(IRkQsa* object, CountingHost& host) {
  std::vector<DWORD> ids;
  IRkCommunity* community = Query<IRkCommunity>(object, IID_IRkCommunity);
  HOST_CHECK(community != nullptr);
  if (community == nullptr) return ids;
  std::vector<TCommunityInfo> list(kCommunityListEntries);
  if (community->GetCommunityList(&host, kCommunityListKind, list.data()) == kOk) {
    for (const TCommunityInfo& entry : list) {
      const DWORD size = entry.cbSize, id = entry.communityId;
      if (size != 0) ids.push_back(id);
    }
  }
  community->Release();
  return ids;
}

// The language library the host names, the community list and the addresses of the plug-in's service: every
// operation that looks for libraries in the component's folder. Answers the communities listed.
std::vector<DWORD> DriveSearches(IRkQsa* object, CountingHost& host) {
  const int asked = host.resourceName.asked;
  if (IRkQsa_NewsFeed* news = Query<IRkQsa_NewsFeed>(object, IID_IRkQsa_NewsFeed)) {
    news->LoadResourceLibrary(&host);
    news->Release();
  } else {
    HOST_CHECK(!"the object offers IRkQsa_NewsFeed");
  }
  HOST_CHECK(host.resourceName.asked > asked);
  const std::vector<DWORD> listed = ListedCommunities(object, host);
  if (IRkUserData* userData = Query<IRkUserData>(object, IID_IRkUserData)) {
    WCHAR alias[64] = {};
    if (userData->GetServiceAlias(kPluginService, alias, 64) == kOk) {
      TServiceUrls urls{};
      urls.cbSize = sizeof urls;
      HOST_CHECK((userData->GetServiceURL(&host, &urls, alias) == kOk) == !listed.empty());
    }
    userData->Release();
  }
  return listed;
}

void CheckPlantedUnmapped(const fs::path& folder) {
  for (const char* planted : {kGroupWritablePlugin, kOtherName, kCodeLanguageLibrary}) {
    const bool mapped = testsupport::IsMapped((folder / planted).string());
    if (mapped) std::fprintf(stderr, "%s was loaded\n", planted);
    HOST_CHECK(!mapped);
  }
}

// One central object of the loaded copy, made for the host, driven through the searches; the communities listed.
// The owner's plug-in is mapped while the object lives exactly when a community is listed.
std::vector<DWORD> SearchWithNewObject(const Exports& exports, CountingHost& host, const fs::path& ownPlugin) {
  HOST_CHECK(exports.setHost(&host) == kOk);
  IRkQsa* object = exports.create();
  HOST_CHECK(object != nullptr);
  if (object == nullptr) return {};
  const std::vector<DWORD> listed = DriveSearches(object, host);
  HOST_CHECK(testsupport::IsMapped(ownPlugin.string()) == !listed.empty());
  HOST_CHECK(object->Release() == 0);
  return listed;
}

}  // namespace

void RunPlanted(const CaseArguments& arguments) {
  WriteOverrides("community*enabled=yt\n");
  const fs::path folder = RunRoot() / "component", spare = RunRoot() / "spare-plugin.so";
  const fs::path copy = CopyComponent(arguments.library, folder);
  Plant(folder, spare);
  CountingHost host;
  host.resourceName.fileName =
      std::u16string(kCodeLanguageLibrary, kCodeLanguageLibrary + sizeof kCodeLanguageLibrary - 1);
  {
    const HostLibrary library(copy.string());
    HOST_CHECK(library.IsComplete());
    if (!library.IsComplete()) return;
    HOST_CHECK(testsupport::IsMapped(copy.string()));
    // With only the planted files beside it, the component finds no community at all.
    HOST_CHECK(SearchWithNewObject(library.Functions(), host, folder / kOwnPlugin).empty());
    CheckPlantedUnmapped(folder);
    // The owner's own plug-in back in place is found and loaded; the planted files still are not.
    fs::rename(spare, folder / kOwnPlugin);
    HOST_CHECK(SearchWithNewObject(library.Functions(), host, folder / kOwnPlugin) == std::vector<DWORD>{1});
    CheckPlantedUnmapped(folder);
  }
  HOST_CHECK(host.Balanced());
}

}  // namespace hostexports
