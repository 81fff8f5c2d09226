// The album client against the local album service on 127.0.0.1 as the account grows: loading the folder tree
// (a fixed number of folders, more and more albums), loading the archive page by page, and looking every album and
// every archive item up by id through the host interface. Each figure is the time per item; it should not grow with
// the number of items.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/ClassTable.h"
#include "platform/mfc/CWinApp.h"
#include "platform/types/WideString.h"
#include "qsa/album/RkXmlApi.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/RkLogger.h"
// The client's headers first: the platform's stream names must come before the HTTP server's system headers.
#include "localservice/AlbumService.h"

namespace {

constexpr char kLogin[] = "bench";
constexpr char kPassword[] = "Geheim123";
// The folders the albums are spread over, besides the account's default folder.
constexpr int kFolders = 10;
// Below the archive folder and the default folder come the seeded ones.
constexpr DWORD kFirstSeededFolder = 2;

class BenchApp : public CWinApp, public RkIniParser, public CRkLogger {
 public:
  BenchApp() : CWinApp(u"AlbumBench") { SetRegistryKey(u"OrvekBench"); }
};

// The host's callback: only IUnknown, so the client shows no progress and pumps messages between archive pages.
class BenchHost : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// One service over its own data folder, seeded once for a size and kept for the run.
struct SeededService {
  std::unique_ptr<localservice::AlbumService> service;
  // Per seeded album: its folder and its place there; per archive item: its id, in the archive's order.
  std::vector<DWORD> albumIds;
  std::vector<DWORD> albumFolders;
  std::vector<LONG> albumPlaces;
  std::vector<DWORD> mediaIds;
};

std::vector<DWORD> AsDwords(const std::vector<int64_t>& ids) { return std::vector<DWORD>(ids.begin(), ids.end()); }

// A temporary drive C: below ORVEK_ROOT, the settings store of an application, COM on the benchmark thread, and the
// seeded services, for the whole run.
class AlbumFixture {
 public:
  static AlbumFixture& Get() {
    static AlbumFixture fixture;
    return fixture;
  }
  ~AlbumFixture() {
    m_services.clear();
    CoUninitialize();
    m_app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // A service whose account holds that many albums spread over the folders, and an empty archive.
  SeededService& WithAlbums(int count) {
    return Seeded("albums", count, [count](SeededService& seeded, localservice::AlbumStore& store, int64_t user) {
      std::vector<int64_t> folders;
      for (int i = 0; i < kFolders; ++i) folders.push_back(store.CreateFolder(user, "Ordner " + std::to_string(i), "", i + 2));
      std::vector<localservice::AlbumRecord> albums(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        localservice::AlbumRecord& album = albums[static_cast<size_t>(i)];
        album.folderId = folders[static_cast<size_t>(i % kFolders)];
        album.name = "Album " + std::to_string(i);
        album.description = "Urlaub am Meer, Tag " + std::to_string(i);
        album.mediaType = "image";
        seeded.albumFolders.push_back(static_cast<DWORD>(album.folderId));
        seeded.albumPlaces.push_back(i / kFolders);
      }
      seeded.albumIds = AsDwords(store.SeedAlbums(user, albums));
    });
  }
  // A service whose account holds that many items in its archive.
  SeededService& WithArchive(int count) {
    return Seeded("archive", count, [count](SeededService& seeded, localservice::AlbumStore& store, int64_t user) {
      std::vector<localservice::MediaRecord> media(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        localservice::MediaRecord& item = media[static_cast<size_t>(i)];
        item.name = "bild" + std::to_string(i) + ".jpg";
        item.description = "Strand " + std::to_string(i);
        item.mediaType = "image";
        item.fileSize = 100'000 + i;
      }
      seeded.mediaIds = AsDwords(store.SeedArchive(user, media));
    });
  }

  IUnknown* Host() { return &m_host; }

 private:
  AlbumFixture() : m_root(MakeRoot()), m_app(std::make_unique<BenchApp>()) { CoInitialize(nullptr); }

  using Seeder = std::function<void(SeededService&, localservice::AlbumStore&, int64_t)>;
  SeededService& Seeded(const std::string& kind, int count, const Seeder& seed) {
    std::unique_ptr<SeededService>& entry = m_services[kind + std::to_string(count)];
    if (entry != nullptr) return *entry;
    entry = std::make_unique<SeededService>();
    localservice::ServiceOptions options;
    options.dataFolder = m_root + "/service-" + kind + "-" + std::to_string(count);
    entry->service = std::make_unique<localservice::AlbumService>(options);
    localservice::AlbumStore& store = entry->service->Store();
    const int64_t user = store.SetUser(kLogin, kPassword, int64_t{1} << 50, int64_t{1} << 50);
    seed(*entry, store, user);
    entry->service->Start();
    return *entry;
  }

  static std::string MakeRoot() {
    std::string root = (std::filesystem::temp_directory_path() / "orvek-albumbench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) throw std::runtime_error("no temporary folder");
    setenv("ORVEK_ROOT", root.c_str(), 1);
    return root;
  }

  const std::string m_root;
  std::unique_ptr<BenchApp> m_app;
  BenchHost m_host;
  std::map<std::string, std::unique_ptr<SeededService>> m_services;
};

// A logged-in client of the service, logged out and released at the end.
class BenchClient {
 public:
  explicit BenchClient(const SeededService& seeded) {
    const CString url(Utf8ToUtf16(seeded.service->ServiceUrl()).c_str());
    m_ok = m_client->Login(AlbumFixture::Get().Host(), url, u"bench", u"Geheim123") == S_OK;
  }
  ~BenchClient() {
    m_client->Logout();
    m_client->Release();
  }
  BenchClient(const BenchClient&) = delete;
  BenchClient& operator=(const BenchClient&) = delete;

  bool Ok() const { return m_ok; }
  CRkXmlApi* operator->() const { return m_client; }

 private:
  CRkXmlApi* m_client = new CRkXmlApi;
  bool m_ok = false;
};

// Times one step of an iteration by hand, so that log-in and log-out stay outside the figure.
class StepTimer {
 public:
  StepTimer() : m_start(std::chrono::steady_clock::now()) {}
  void Report(benchmark::State& state) const {
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
  }

 private:
  std::chrono::steady_clock::time_point m_start;
};

void PerItem(benchmark::State& state) {
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_LoadFolderTree(benchmark::State& state) {
  SeededService& seeded = AlbumFixture::Get().WithAlbums(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    BenchClient client(seeded);
    DWORD folders = 0;
    const StepTimer timer;
    const HRESULT loaded = client.Ok() ? client->LoadFolderTree(&folders) : E_FAIL;
    timer.Report(state);
    DWORD albums = 0;
    if (loaded != S_OK || folders != kFirstSeededFolder + kFolders ||
        client->GetAlbumCount(seeded.albumFolders.back(), &albums) != S_OK ||
        albums != static_cast<DWORD>(seeded.albumPlaces.back() + 1)) {
      state.SkipWithError("the tree did not load whole");
      break;
    }
  }
  PerItem(state);
}
BENCHMARK(BM_LoadFolderTree)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadArchive(benchmark::State& state) {
  SeededService& seeded = AlbumFixture::Get().WithArchive(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    BenchClient client(seeded);
    DWORD folders = 0;
    if (!client.Ok() || client->LoadFolderTree(&folders) != S_OK) {
      state.SkipWithError("no session");
      break;
    }
    DWORD media = 0;
    const StepTimer timer;
    const HRESULT loaded = client->GetMediaCount(kArchiveId, &media);
    timer.Report(state);
    if (loaded != S_OK || media != seeded.mediaIds.size()) {
      state.SkipWithError("the archive did not load whole");
      break;
    }
  }
  PerItem(state);
}
BENCHMARK(BM_LoadArchive)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindAlbums(benchmark::State& state) {
  SeededService& seeded = AlbumFixture::Get().WithAlbums(static_cast<int>(state.range(0)));
  BenchClient client(seeded);
  DWORD folders = 0;
  if (!client.Ok() || client->LoadFolderTree(&folders) != S_OK) {
    state.SkipWithError("no tree");
    return;
  }
  for (auto _ : state) {
    bool found = true;
    const StepTimer timer;
    for (size_t i = 0; i < seeded.albumIds.size(); ++i) {
      LONG position = -1;
      found = client->GetPosition(2, seeded.albumFolders[i], seeded.albumIds[i], &position) == S_OK &&
              position == seeded.albumPlaces[i] && found;
    }
    timer.Report(state);
    if (!found) {
      state.SkipWithError("an album was not found at its place");
      break;
    }
  }
  PerItem(state);
}
BENCHMARK(BM_FindAlbums)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindArchiveMedia(benchmark::State& state) {
  SeededService& seeded = AlbumFixture::Get().WithArchive(static_cast<int>(state.range(0)));
  BenchClient client(seeded);
  DWORD folders = 0;
  DWORD media = 0;
  if (!client.Ok() || client->LoadFolderTree(&folders) != S_OK || client->GetMediaCount(kArchiveId, &media) != S_OK) {
    state.SkipWithError("no archive");
    return;
  }
  for (auto _ : state) {
    bool found = true;
    const StepTimer timer;
    for (size_t i = 0; i < seeded.mediaIds.size(); ++i) {
      LONG position = -1;
      found = client->GetPosition(0, kArchiveId, seeded.mediaIds[i], &position) == S_OK &&
              position == static_cast<LONG>(i) && found;
    }
    timer.Report(state);
    if (!found) {
      state.SkipWithError("an item was not found at its place");
      break;
    }
  }
  PerItem(state);
}
BENCHMARK(BM_FindArchiveMedia)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
