// A settings lookup across nine ini files with override sections and the registry profile: warm (every file
// parsed and cached), cold (every file changed on disk just before, so each is read and parsed again), warm files
// after a registry write of another setting (the kept answer is made again from the cached files), a key that no
// file holds (the registry profile and its unnamed value answer), the same with the write-back of a value the
// profile already holds, and warm lookups in files of 10 to 10,000 keys.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/RkLogger.h"

namespace {

constexpr int kFiles = 9;
constexpr int kDefaultKeysPerFile = 60;

class BenchApp : public CWinApp, public RkIniParser, public CRkLogger {
 public:
  BenchApp() : CWinApp(u"SettingsBench") { SetRegistryKey(u"OrvekBench"); }
};

// Nine settings files below a temporary drive C:, the wanted key only in the last one, and a registry value.
class SettingsFixture {
 public:
  explicit SettingsFixture(int keysPerFile = kDefaultKeysPerFile) {
    std::string root = (std::filesystem::temp_directory_path() / "orvek-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) throw std::runtime_error("no temporary folder");
    m_root = root;
    setenv("ORVEK_ROOT", root.c_str(), 1);
    m_app = std::make_unique<BenchApp>();
    for (int f = 0; f < kFiles; ++f) {
      const std::u16string path = u"C:\\bench\\settings" + Utf16(std::to_string(f)) + u".ini";
      const std::string linuxPath = platform::MapToLinux(path).path;
      std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path());
      std::ofstream out(linuxPath, std::ios::binary);
      out << "[install]\nUserDataDir=Bench\nlanguage=DE\n[orvekqsa-overrides]\n";
      for (int k = 0; k < keysPerFile; ++k) out << "section" << k << "*key" << k << "=value " << f << "\n";
      if (f == kFiles - 1) out << "logging*loglevel=7\n";
      m_linuxPaths.push_back(linuxPath);
      m_app->AddIniFile(path.c_str(), FALSE, FALSE);
    }
    m_app->WriteProfileInt(u"logging", u"loglevel", 5);
    m_app->WriteProfileString(u"web", u"home", u"http://127.0.0.1/");
  }
  ~SettingsFixture() {
    m_app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  BenchApp& App() { return *m_app; }

  // Gives every file a new modification time, so the next lookup reads and parses it again.
  void TouchFiles() {
    ++m_stamp;
    const timespec times[2] = {{m_stamp, 0}, {m_stamp, 0}};
    for (const std::string& path : m_linuxPaths) utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

 private:
  static std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

  std::string m_root;
  std::unique_ptr<BenchApp> m_app;
  std::vector<std::string> m_linuxPaths;
  time_t m_stamp = 1000000000;
};

void BM_SettingsLookupWarm(benchmark::State& state) {
  SettingsFixture fixture;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.App().GetInt(u"logging", u"loglevel", 3));
  }
}
BENCHMARK(BM_SettingsLookupWarm);

void BM_SettingsLookupCold(benchmark::State& state) {
  SettingsFixture fixture;
  for (auto _ : state) {
    state.PauseTiming();
    fixture.TouchFiles();
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixture.App().GetInt(u"logging", u"loglevel", 3));
  }
}
BENCHMARK(BM_SettingsLookupCold);

void BM_SettingsLookupAfterRegistryWrite(benchmark::State& state) {
  SettingsFixture fixture;
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fixture.App().WriteProfileInt(u"other", u"counter", ++written);
    state.ResumeTiming();
    benchmark::DoNotOptimize(fixture.App().GetInt(u"logging", u"loglevel", 3));
  }
}
BENCHMARK(BM_SettingsLookupAfterRegistryWrite);

void BM_SettingsLookupRegistryOnly(benchmark::State& state) {
  SettingsFixture fixture;
  CString value;
  for (auto _ : state) {
    fixture.App().GetString(value, u"web", u"home", u"");
    benchmark::DoNotOptimize(value.GetString());
  }
}
BENCHMARK(BM_SettingsLookupRegistryOnly);

void BM_SettingsLookupRegistryWriteBack(benchmark::State& state) {
  SettingsFixture fixture;
  CString value;
  for (auto _ : state) {
    fixture.App().GetString(value, u"web", u"home", u"", TRUE);
    benchmark::DoNotOptimize(value.GetString());
  }
}
BENCHMARK(BM_SettingsLookupRegistryWriteBack);

void BM_SettingsLookupWarmByKeys(benchmark::State& state) {
  SettingsFixture fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(fixture.App().GetInt(u"logging", u"loglevel", 3));
  }
}
BENCHMARK(BM_SettingsLookupWarmByKeys)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_InstallValueWarm(benchmark::State& state) {
  SettingsFixture fixture;
  CString value;
  for (auto _ : state) {
    fixture.App().GetIniFileString(value, u"install", u"UserDataDir", u"");
    benchmark::DoNotOptimize(value.GetString());
  }
}
BENCHMARK(BM_InstallValueWarm);

}  // namespace

BENCHMARK_MAIN();
