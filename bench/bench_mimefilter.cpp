// A 16 MB XML answer on loopback caught by the MIME filter until its owner holds the parsed document
// (NotifyResultDocument), against libcurl fetching the same answer into memory and libxml2 parsing it, in the same
// run. Each fetch runs in a process of its own (this program started again with the side to play), which reports
// its time from the request to the parsed document; the peak memory is the kernel's account of that process.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/browser/PageFetch.h"
#include "platform/com/ClassTable.h"
#include "platform/types/WideString.h"
#include "qsa/dialogs/RkMimeFilter.h"
// After the layer's headers, whose lock flags the system's file header would otherwise meet first.
#include <httplib.h>

extern char** environ;

namespace {

constexpr size_t kAnswerBytes = 16 * 1024 * 1024;
using Clock = std::chrono::steady_clock;

// Records of a price list, with text, attributes and umlauts, to the size asked.
std::string MakeAnswer(size_t size) {
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><catalog>";
  for (size_t i = 0; body.size() + 200 < size; ++i) {
    const std::string n = std::to_string(i);
    body += "<item id=\"" + n + "\" group=\"g" + std::to_string(i % 97) + "\"><name>Gr\xC3\xBC\xC3\x9F" "e " + n +
            "</name><price>" + std::to_string(i % 1000) + ".99</price><note>line<br/>break</note></item>";
  }
  return body + "</catalog>";
}

// The owner of the filter side: it stops the clock when the document arrives.
class TimingOwner final : public IRkNotifyMimeEvents {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IRkNotifyMimeEvents) return E_NOINTERFACE;
    *object = static_cast<IRkNotifyMimeEvents*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString, IXMLDOMDocument* document) override {
    done = Clock::now();
    CComPtr<IXMLDOMElement> root;
    loaded = document != nullptr && SUCCEEDED(document->get_documentElement(&root)) && root != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyData(CString, const BYTE*, INT64) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString, INT64, INT64) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString, INT64, CStringArray*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL) override { return S_OK; }

  Clock::time_point done;
  bool loaded = false;
};

// The filter side: the browser's fetch of the address with the filter registered for the answer's type.
int RunFilterSide(const std::string& url) {
  CoInitialize(nullptr);
  TimingOwner owner;
  auto* filter = new CRkMimeFilter();
  filter->SetOwner(&owner);
  if (FAILED(filter->Register(u"text/xml", u""))) return 2;
  const Clock::time_point start = Clock::now();
  const platform::browser::FetchedPage page = platform::browser::FetchPage(Utf8ToUtf16(url), u"", u"bench");
  filter->Unregister();
  filter->Release();
  if (!owner.loaded || page.navigationError != 0) return 3;
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(owner.done - start).count()));
  return 0;
}

size_t Collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The reference side: libcurl fetches the answer into memory, libxml2 parses it.
int RunReferenceSide(const std::string& url) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const Clock::time_point start = Clock::now();
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode fetched = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  xmlDocPtr document = fetched == CURLE_OK ? xmlReadMemory(body.data(), static_cast<int>(body.size()), url.c_str(),
                                                           nullptr, XML_PARSE_NONET)
                                           : nullptr;
  const Clock::time_point done = Clock::now();
  const bool loaded = document != nullptr && xmlDocGetRootElement(document) != nullptr;
  xmlFreeDoc(document);
  if (!loaded) return 3;
  std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(done - start).count()));
  return 0;
}

// The loopback server of the parent process, and a folder for the children's drive C: and reports.
struct Setting {
  Setting() : answer(MakeAnswer(kAnswerBytes)), folder(std::filesystem::temp_directory_path() / ("mimebench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder);
    setenv("ORVEK_ROOT", (folder / "root").c_str(), 1);
    server.Get("/answer", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(answer, "text/xml");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~Setting() {
    server.stop();
    thread.join();
    std::filesystem::remove_all(folder);
  }

  std::string answer;
  std::filesystem::path folder;
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double peakMegabytes = 0;
};

// This program again, playing one side; its report read from its output file.
ChildRun RunSide(const char* side) {
  Setting& setting = TheSetting();
  const std::string url = "http://127.0.0.1:" + std::to_string(setting.port) + "/answer";
  const std::string report = (setting.folder / "report.txt").string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> arguments = {self, "--side", side, url};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return run;
  }
  long long nanoseconds = 0;
  std::ifstream(report) >> nanoseconds;
  run.ok = nanoseconds > 0;
  run.seconds = static_cast<double>(nanoseconds) / 1e9;
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

void MeasureSide(benchmark::State& state, const char* side) {
  double peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunSide(side);
    if (!run.ok) {
      state.SkipWithError("the side's process failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMegabytes);
  }
  state.counters["peak_MB"] = peak;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheSetting().answer.size()));
}

void BM_MimeFilterToResultDocument(benchmark::State& state) { MeasureSide(state, "filter"); }
void BM_CurlAndLibxml2(benchmark::State& state) { MeasureSide(state, "reference"); }

BENCHMARK(BM_MimeFilterToResultDocument)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlAndLibxml2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--side") {
    return std::string(argv[2]) == "filter" ? RunFilterSide(argv[3]) : RunReferenceSide(argv[3]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
