// Uploads through the album pages' road of the local service on 127.0.0.1: 200 files of 2 MB in four albums, sent
// by qsa-host's run of action 0 (the component engages, reads the album page's commands and uploads each file, as
// streams or, with the upload flag, as multipart files) against the same files posted by curl to the same service
// in the same run (--data-binary and -F). The curl runs time their engage request and their uploads apart; the
// action-0 run is timed whole (its engage and page steps are part of it). Each figure also reports the peak
// resident memory of the sending process, the same sender's peak when it sends the same albums with files of a few
// bytes each, the increment between the two (what the files' bytes cost, against the goal of at most three times
// one file) and the peak of this process, which holds the service. Each sender runs as the child of a small helper (this program in its helper mode), which reports
// the sender's peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "localservice/AlbumService.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kAlbums = 4;
constexpr int kFilesPerAlbum = 50;
constexpr size_t kFileBytes = 2 * 1024 * 1024;
constexpr int kFiles = kAlbums * kFilesPerAlbum;
// The size of each file of the senders' baseline runs.
constexpr size_t kBaselineFileBytes = 16;
// The component's run flag for multipart uploads.
constexpr const char* kMultipartFlag = "0x200000";

fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// The bench's files, its service and the host's folder, made once for the run and removed at its end.
class Setting {
 public:
  Setting() {
    std::string pattern = (fs::temp_directory_path() / "bench-albumpages-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the bench folder");
    m_root = pattern;
    std::string bytes(kFileBytes, '\0');
    for (int a = 0; a < kAlbums; ++a) {
      fs::create_directories(AlbumsFolder() / AlbumName(a));
      for (int f = 0; f < kFilesPerAlbum; ++f) {
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 31 + a * 7 + f * 13 + i / 4099));
        std::ofstream(FilePath(a, f), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      }
    }
    for (int a = 0; a < kAlbums; ++a) {
      fs::create_directories(BaselineAlbumsFolder() / AlbumName(a));
      for (int f = 0; f < kFilesPerAlbum; ++f) {
        std::ofstream(BaselineFilePath(a, f), std::ios::binary) << std::string(kBaselineFileBytes, 'b');
      }
    }
    localservice::ServiceOptions options;
    options.dataFolder = m_root / "service";
    fs::create_directories(options.dataFolder);
    service = std::make_unique<localservice::AlbumService>(options);
    service->Start();
  }
  ~Setting() {
    service.reset();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  static std::string AlbumName(int album) { return "Album " + std::to_string(album + 1); }
  static std::string FileName(int file) { return "picture" + std::to_string(1000 + file) + ".jpg"; }
  fs::path AlbumsFolder() const { return m_root / "albums"; }
  fs::path FilePath(int album, int file) const { return AlbumsFolder() / AlbumName(album) / FileName(file); }
  // The same albums and names with files of a few bytes: what a sender needs for the albums without their bytes.
  fs::path BaselineAlbumsFolder() const { return m_root / "baseline"; }
  fs::path BaselineFilePath(int album, int file) const {
    return BaselineAlbumsFolder() / AlbumName(album) / FileName(file);
  }
  fs::path HostRoot() const { return m_root / "host"; }
  // Drops what the last step stored, so that the runs do not fill the disk.
  void DropUploads() const {
    std::error_code ignored;
    fs::remove_all(m_root / "service" / "engaged", ignored);
  }

  std::unique_ptr<localservice::AlbumService> service;

 private:
  fs::path m_root;
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

struct ChildRun {
  int exitCode = -1;
  double seconds = 0;
  double peakMegabytes = 0;
};

// The helper mode of this program: run the program that follows the flag as a child of the helper and write the
// child's peak resident memory (kilobytes) to descriptor kPeakDescriptor. The kernel begins a new program's account of
// memory at the size of the process that started it, so a sender started by the bench itself, which holds the
// service and its files, would never show a peak below the bench's own size; the helper is small.
constexpr const char* kPeakFlag = "--peak-of";
constexpr int kPeakDescriptor = 3;

int ReportPeakOf(char** program) {
  const pid_t pid = fork();
  if (pid == 0) {
    close(kPeakDescriptor);
    execvp(program[0], program);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 127;
  const std::string peak = std::to_string(usage.ru_maxrss);
  if (write(kPeakDescriptor, peak.data(), peak.size()) != static_cast<ssize_t>(peak.size())) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// Runs a program through the helper with its output and progress thrown away; its time and peak memory.
ChildRun RunChild(const std::vector<std::string>& arguments) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(kPeakFlag)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ChildRun run;
  int peak[2] = {-1, -1};
  if (pipe2(peak, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, peak[1], kPeakDescriptor);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(peak[1]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) {
    close(peak[0]);
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  char text[32] = {};
  const ssize_t length = read(peak[0], text, sizeof text - 1);
  close(peak[0]);
  if (length > 0) run.peakMegabytes = std::stod(std::string(text, static_cast<size_t>(length))) / 1024.0;
  return run;
}

double OwnPeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The uploads the service's last session received.
size_t LastSessionUploads() {
  const auto ids = TheSetting().service->Engagements().SessionIds();
  if (ids.empty()) return 0;
  return TheSetting().service->Engagements().Find(ids.back())->uploads.size();
}

// The sender's peak, its baseline and the increment between them, also as a multiple of one file.
void Report(benchmark::State& state, const ChildRun& run, const ChildRun& baseline) {
  const double increment = run.peakMegabytes - baseline.peakMegabytes;
  state.counters["sender_peak_MB"] = run.peakMegabytes;
  state.counters["sender_baseline_MB"] = baseline.peakMegabytes;
  state.counters["sender_increment_MB"] = increment;
  state.counters["increment_files"] = increment * 1024 * 1024 / static_cast<double>(kFileBytes);
  state.counters["service_process_peak_MB"] = OwnPeakMegabytes();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}

std::vector<std::string> Action0Arguments(const fs::path& albums, bool multipart) {
  std::vector<std::string> arguments = {(BuildFolder() / "host/qsa-host").string(), "run", "0", "--service",
                                        TheSetting().service->ServiceUrl(), "--albums", albums.string()};
  if (multipart) arguments.insert(arguments.end(), {"--flags", kMultipartFlag});
  return arguments;
}

void Action0(benchmark::State& state, bool multipart) {
  Setting& setting = TheSetting();
  setenv("ORVEK_ROOT", setting.HostRoot().c_str(), 1);
  const ChildRun baseline = RunChild(Action0Arguments(setting.BaselineAlbumsFolder(), multipart));
  if (baseline.exitCode != 0 || LastSessionUploads() != static_cast<size_t>(kFiles)) {
    state.SkipWithError("the baseline run of action 0 did not upload its files");
    return;
  }
  const std::vector<std::string> arguments = Action0Arguments(setting.AlbumsFolder(), multipart);
  ChildRun run;
  for (auto _ : state) {
    run = RunChild(arguments);
    state.SetIterationTime(run.seconds);
    if (run.exitCode != 0 || LastSessionUploads() != static_cast<size_t>(kFiles)) {
      state.SkipWithError("the run of action 0 did not upload every file");
      break;
    }
    setting.DropUploads();
  }
  Report(state, run, baseline);
}

// The engage request naming the bench's files, as the component would post it.
std::string EngageDocument() {
  std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><request><action value=\"qsa\"/><clientinfo>"
      "<clientid value=\"{00000000-0000-4000-8000-000000000001}\"/></clientinfo>";
  for (int a = 0; a < kAlbums; ++a) {
    document += "<album name=\"" + Setting::AlbumName(a) + "\">";
    for (int f = 0; f < kFilesPerAlbum; ++f) {
      document += "<file name=\"" + Setting::FileName(f) + "\" type=\"jpg\"><size>" + std::to_string(kFileBytes) +
                  "</size></file>";
    }
    document += "</album>";
  }
  return document + "</request></zem>";
}

// Engages and answers the session's upload addresses' common part.
std::string Engage() {
  httplib::Client client("127.0.0.1", TheSetting().service->Port());
  const auto result = client.Post(localservice::EngageRequests::kEngagePath, EngageDocument(), "text/xml");
  if (!result || result->status != 200) throw std::runtime_error("the engage request failed");
  const auto ids = TheSetting().service->Engagements().SessionIds();
  return "http://127.0.0.1:" + std::to_string(TheSetting().service->Port()) + "/album/" + ids.back() + "/upload";
}

// Curl's arguments posting the files to the session's upload address, each its own request on the kept connection.
std::vector<std::string> CurlArguments(const std::string& upload, const std::vector<fs::path>& files, bool form) {
  std::vector<std::string> arguments = {"curl", "--silent", "--show-error", "--fail"};
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) arguments.push_back("--next");
    arguments.push_back(form ? "-F" : "--data-binary");
    arguments.push_back((form ? "userfile=@" : "@") + files[i].string());
    if (!form) arguments.insert(arguments.end(), {"-H", "Content-Type: application/octet-stream"});
    const size_t album = i / kFilesPerAlbum;
    const size_t file = i % kFilesPerAlbum;
    arguments.push_back(upload + "?album=" + std::to_string(album) + "&file=" + std::to_string(file));
  }
  return arguments;
}

// One curl process posting every file.
void Curl(benchmark::State& state, bool form) {
  Setting& setting = TheSetting();
  std::vector<fs::path> files;
  std::vector<fs::path> baselineFiles;
  for (int a = 0; a < kAlbums; ++a) {
    for (int f = 0; f < kFilesPerAlbum; ++f) {
      files.push_back(setting.FilePath(a, f));
      baselineFiles.push_back(setting.BaselineFilePath(a, f));
    }
  }
  const ChildRun baseline = RunChild(CurlArguments(Engage(), baselineFiles, form));
  if (baseline.exitCode != 0 || LastSessionUploads() != static_cast<size_t>(kFiles)) {
    state.SkipWithError("curl's baseline run did not upload its files");
    return;
  }
  setting.DropUploads();
  ChildRun run;
  double engageSeconds = 0;
  for (auto _ : state) {
    const auto engageStart = std::chrono::steady_clock::now();
    const std::string upload = Engage();
    engageSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - engageStart).count();
    run = RunChild(CurlArguments(upload, files, form));
    state.SetIterationTime(run.seconds);
    if (run.exitCode != 0 || LastSessionUploads() != static_cast<size_t>(kFiles)) {
      state.SkipWithError("curl did not upload every file");
      break;
    }
    setting.DropUploads();
  }
  state.counters["engage_ms"] = benchmark::Counter(engageSeconds * 1000, benchmark::Counter::kAvgIterations);
  Report(state, run, baseline);
}

void BM_Action0Stream(benchmark::State& state) { Action0(state, false); }
void BM_Action0Multipart(benchmark::State& state) { Action0(state, true); }
void BM_CurlDataBinary(benchmark::State& state) { Curl(state, false); }
void BM_CurlForm(benchmark::State& state) { Curl(state, true); }

BENCHMARK(BM_Action0Stream)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Action0Multipart)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlDataBinary)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlForm)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == kPeakFlag) return ReportPeakOf(argv + 2);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
