// A host program of its own that runs every start action through the run operation of the component's shared
// library, with nothing but the public headers: for each run it checks the result, the last-error text and
// whether a message box was shown, with run flags 0 (errors shown in a box) and other flags. It answers 0 when
// every run gave what a host relies on.
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaAlbums.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/IRkQsaImpersonation.h"
#include "orvekqsa/OrvekMessageBoxes.h"
#include "orvekqsa/OrvekQsaExports.h"

namespace {

// The results and box answers the checks compare with. kCancelled is plain minus 1223, the negated
// Win32 code ERROR_CANCELLED, and not the 0x800704C7 that HRESULT_FROM_WIN32 would make of it.
constexpr HRESULT kOk = 0;
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT kCancelled = -1223;
constexpr int kButtonOk = 1;
constexpr int kButtonCancel = 2;

// A failed check adds one here and the run goes on, so one start can report several failures; main
// turns any count above zero into exit code 1. A plain int is enough because the album service's
// thread and the host's callbacks check nothing.
int g_failures = 0;

// The do/while wrapper makes the macro one statement, so it can stand as the body of an if without
// braces, as in RunActions.
#define HOST_CHECK(condition)                                             \
  do {                                                                    \
    if (!(condition)) {                                                   \
      std::fprintf(stderr, "line %d: %s failed\n", __LINE__, #condition); \
      ++g_failures;                                                       \
    }                                                                     \
  } while (false)

// Widens byte by byte, which is right for ASCII only; the paths made in this program are ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The Windows path of a Linux path: drive Z: is the root.
std::u16string WindowsPath(const std::string& path) {
  // For example, "/tmp/a/services" becomes "Z:\tmp\a\services".
  std::u16string windows = u"Z:" + Wide(path);
  for (char16_t& c : windows) {
    if (c == u'/') c = u'\\';
  }
  return windows;
}

// The boxes the component showed, each answered by the next of the host's answers (else OK).
struct Boxes {
  // Copies of the texts in the order shown. The runs clear them beforehand, so the size is the
  // number of boxes of one run.
  std::vector<std::u16string> texts;
  std::deque<int> answers;
};

int AnswerBox(void* context, HWND, const WCHAR* text, const WCHAR*, UINT) {
  // The context is the Boxes object that RunAll registers together with this function.
  auto* boxes = static_cast<Boxes*>(context);
  boxes->texts.emplace_back(text);
  if (boxes->answers.empty()) return kButtonOk;
  const int answer = boxes->answers.front();
  boxes->answers.pop_front();
  return answer;
}

// The album service of action 0 on 127.0.0.1: the redirect document, the engage answer and a first page whose
// command block closes the album pages; every other path (the ping, the service directory) gets an empty 200.
class AlbumService {
 public:
  // By the end of a successful constructor the socket listens and the port is known, so Url can be
  // used at once and an early connection waits in the backlog. When a step fails, the port stays 0
  // and no thread is started.
  AlbumService() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one; getsockname reads back which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, 8) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~AlbumService() {
    // Shutting down the listening socket makes a blocked accept return with an error. That ends
    // Serve; without it the join below could wait forever.
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
    if (m_thread.joinable()) m_thread.join();
  }
  // The thread holds this object's address and the destructor closes the socket, so a copy must
  // not exist.
  AlbumService(const AlbumService&) = delete;
  AlbumService& operator=(const AlbumService&) = delete;

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  void Serve() {
    // Connections are answered one after another on this single thread, until accept fails.
    for (;;) {
      const int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) return;
      Answer(client);
      close(client);
    }
  }
  void Answer(int client) {
    std::string request;
    char buffer[4096];
    size_t bodyStart = std::string::npos;
    size_t wanted = 0;
    // Reads on until the blank line after the headers has been seen and the announced number of
    // body bytes has followed it. The request is taken in full before the answer, since closing a
    // socket with unread data can reset the connection and lose the answer.
    while (bodyStart == std::string::npos || request.size() < bodyStart + wanted) {
      const ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<size_t>(got));
      // Goes back to reading while the headers are incomplete, and also once they have been
      // parsed, so that the length is taken only once.
      if (bodyStart != std::string::npos || request.find("\r\n\r\n") == std::string::npos) continue;
      bodyStart = request.find("\r\n\r\n") + 4;
      // Both spellings are 16 characters long, so at + 16 is the first digit, and stoul stops at
      // the line end. A match inside the body is ignored; without the header, as in a plain GET,
      // wanted stays 0.
      for (const char* name : {"Content-Length: ", "content-length: "}) {
        const size_t at = request.find(name);
        if (at != std::string::npos && at < bodyStart) wanted = std::stoul(request.substr(at + 16));
      }
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    std::string body;
    // The space after the path makes the whole path match: "GET /start HTTP/1.1" is taken, "GET
    // /start?x=1 HTTP/1.1" gets the empty body. The answers form a chain: /start names /engage,
    // and the POST there names /page.
    if (line.rfind("GET /start ", 0) == 0) {
      body = "<zem><redirect url=\"" + Url("/engage") + "\"/></zem>";
    } else if (line.rfind("POST /engage ", 0) == 0) {
      body = "<zem><response status=\"0\"><url value=\"" + Url("/page") + "\"/></response></zem>";
    } else if (line.rfind("GET /page ", 0) == 0) {
      // The block is the document <zemclientaction><action value="close"/></zemclientaction>.
      body = "<html><body><!-- ORVEK-QSAEMBED-V1#3c7a656d636c69656e74616374696f6e3e3c616374696f6e2076616c75653d22"
             "636c6f7365222f3e3c2f7a656d636c69656e74616374696f6e3e#--></body></html>";
    }
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    // With MSG_NOSIGNAL a client that has already hung up gives an error here instead of a SIGPIPE
    // that would end the program.
    send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int m_socket = -1;
  int m_port = 0;
  std::thread m_thread;
};

// The host's callbacks: its settings file, the abort question, the partner-download records and the mandators.
class Host : public IRkQsaCB_AppInfo,
             public IRkQsaCB_AbortRequested,
             public IRkQsaCB_Quimbrel,
             public IRkQsaCB_Impersonation,
             public IRkQsaCB_Album {
 public:
  std::u16string iniFile;
  std::u16string settingFile;
  bool abort = false;
  bool impersonates = false;
  // Stays at -1 until QSA_SetMandatorList is called, so "never called" differs from a list of zero
  // entries.
  int listed = -1;
  // Counts references without owning the object: the host lives on RunAll's stack, Release deletes
  // nothing, and the count must be back at 0 at the end.
  std::atomic<LONG> refs{0};

  // Every base has its own interface pointer, so each answer is cast to the base asked for.
  // IUnknown is answered with the AppInfo base each time, as COM wants one identity per object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IRkQsaCB_AppInfo) *object = static_cast<IRkQsaCB_AppInfo*>(this);
    if (iid == IID_IRkQsaCB_AbortRequested) *object = static_cast<IRkQsaCB_AbortRequested*>(this);
    if (iid == IID_IRkQsaCB_Quimbrel) *object = static_cast<IRkQsaCB_Quimbrel*>(this);
    // Refused until RunActions sets impersonates; the table's mandator listing relies on this
    // refusal for its kNoInterface.
    if (iid == IID_IRkQsaCB_Impersonation && impersonates) *object = static_cast<IRkQsaCB_Impersonation*>(this);
    if (iid == IID_IRkQsaCB_Album) *object = static_cast<IRkQsaCB_Album*>(this);
    if (*object == nullptr) return kNoInterface;
    AddRef();
    return kOk;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  HRESULT STDMETHODCALLTYPE QSA_GetAppInfo(DWORD infoId, TQsaAppInfoEntry** entries, DWORD* count) override {
    if (infoId != kAppInfoIniFiles || *count == 0) return kFail;
    // Sizes are in bytes and include the terminator: a path of 30 characters needs 62. A buffer
    // that is too small is refused rather than given a cut path. The count is the room for entries
    // on the way in and the number filled on the way out.
    const size_t bytes = (iniFile.size() + 1) * sizeof(WCHAR);
    if (bytes > entries[0]->bufferSize) return kFail;
    std::memcpy(entries[0]->buffer, iniFile.c_str(), bytes);
    *count = 1;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* requested) override {
    *requested = abort ? 1 : 0;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelDownload(TQuimbrelDownloadInfo*) override { return kOk; }
  HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) override {
    // The zeroed array and the limit of 259 keep a terminator at the end: a path of 300 characters
    // would be cut to 259. All 260 characters are then written over the field, so no older text
    // stays behind the name.
    WCHAR name[260] = {};
    std::memcpy(name, settingFile.c_str(), (settingFile.size() < 259 ? settingFile.size() : 259) * sizeof(WCHAR));
    std::memcpy(reinterpret_cast<BYTE*>(info) + offsetof(TQuimbrelDownloadInfo, m_FileName), name, sizeof name);
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetImpersonatedMandator(WCHAR* buffer) override {
    buffer[0] = 0;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_SetMandatorList(const _TMandatorInfo*, DWORD count) override {
    listed = static_cast<int>(count);
    return kOk;
  }
  // The host has no albums to offer the album pages.
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumCount(DWORD* count) override {
    *count = 0;
    return kOk;
  }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumName(DWORD, WCHAR*, DWORD*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_GetAlbumID(DWORD, WCHAR*, DWORD*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_SetAlbumID(DWORD, const WCHAR*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_GetCountOfFiles(DWORD, DWORD*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_GetFileInformation(DWORD, DWORD, DWORD, void*, DWORD*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_GetFile(DWORD, DWORD, _TCBUploadRestrict*, _TCBUploadData*) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_FreeGetFile(BYTE*, DWORD) override { return kFail; }
  HRESULT STDMETHODCALLTYPE QSA_GetFileEx(DWORD, DWORD, _TCBUploadRestrict*, _TCBUploadData*, const WCHAR*,
                                          const WCHAR*) override {
    return kFail;
  }
};

// Asks twice: a null buffer gets the length, the second call the text. The buffer has one zeroed
// element more than that length, so the text ends properly whether or not the length counts the
// terminator. A failing first call means there is no error text.
std::u16string LastError(IRkQsa* object) {
  DWORD length = 0;
  if (object->QSA_GetLastError(nullptr, &length) != kOk) return std::u16string();
  std::vector<WCHAR> text(length + 1, 0);
  object->QSA_GetLastError(text.data(), &length);
  return std::u16string(text.data());
}

struct RunCase {
  DWORD action;
  DWORD flags;
  bool abort;
  HRESULT expected;
  // The start of the last-error text; null when the run must leave none.
  const char16_t* error;
  bool boxShown;
};

void RunActions(IRkQsa* object, Host& host, Boxes& boxes) {
  // The print service, services and action 7 rows come in pairs: QSA_RUNFLAG_CHECK_ONLY leaves
  // result and error text as they are but keeps the box away. An aborted Quimbrel run shows a box
  // unless its silent flag is set.
  const RunCase cases[] = {
      {QSA_ACTION_DEFAULT, QSA_RUNFLAGS_NONE, false, kOk, nullptr, false},
      {QSA_ACTION_DEFAULT, QSA_RUNFLAGS_NONE, true, kCancelled, u"", false},
      {QSA_ACTION_DEFAULT, QSA_RUNFLAG_NO_MANDATOR_REGISTER, true, kCancelled, u"", false},
      {QSA_ACTION_DEFAULT, QSA_RUNFLAG_LIST_MANDATORS, false, kNoInterface, u"", false},
      {QSA_ACTION_PRINTSERVICE, QSA_RUNFLAGS_NONE, false, kClassNotAvailable,
       u"ORVEK Online Druck Service ist nicht verf\u00fcgbar.", true},
      {QSA_ACTION_PRINTSERVICE, QSA_RUNFLAG_CHECK_ONLY, false, kClassNotAvailable,
       u"ORVEK Online Druck Service ist nicht verf\u00fcgbar.", false},
      {QSA_ACTION_SHOWSERVICES, QSA_RUNFLAGS_NONE, false, kFail, u"Die Services-Informationsdatei", true},
      {QSA_ACTION_SHOWSERVICES, QSA_RUNFLAG_CHECK_ONLY, false, kFail, u"Die Services-Informationsdatei", false},
      {QSA_ACTION_UPDATESERVICES, QSA_RUNFLAGS_NONE, false, kOk, nullptr, false},
      {QSA_ACTION_UPDATESERVICES, QSA_RUNFLAGS_NONE, true, kCancelled, u"", false},
      {QSA_ACTION_QUIMBREL, QSA_RUNFLAGS_NONE, false, kOk, nullptr, false},
      {QSA_ACTION_QUIMBREL, QSA_RUNFLAGS_NONE, true, kCancelled, u"", true},
      {QSA_ACTION_QUIMBREL, QSA_RUNFLAG_QUIMBREL_SILENT, true, kCancelled, u"", false},
      {7, QSA_RUNFLAGS_NONE, false, kClassNotAvailable, u"Der gew\u00fcnschte Programmservice (Servicenummer 7)",
       true},
      {7, QSA_RUNFLAG_CHECK_ONLY, false, kClassNotAvailable,
       u"Der gew\u00fcnschte Programmservice (Servicenummer 7)", false},
  };
  // Abort answer and recorded boxes are set afresh for each row. No box answers are queued here,
  // so every box gets OK.
  for (const RunCase& entry : cases) {
    host.abort = entry.abort;
    boxes.texts.clear();
    const HRESULT hr = object->QSA_RunQSA(static_cast<IRkQsaCB_AppInfo*>(&host), entry.action, entry.flags);
    const std::u16string error = LastError(object);
    // The line number HOST_CHECK prints is the same for every row, so this names the row and the
    // result it got.
    if (hr != entry.expected) std::fprintf(stderr, "action %u flags 0x%x: 0x%08x\n", entry.action, entry.flags, hr);
    HOST_CHECK(hr == entry.expected);
    if (entry.error == nullptr) {
      HOST_CHECK(error.empty());
    } else {
      // The expected text is only a beginning, so an empty one accepts any error text as long as
      // there is one.
      HOST_CHECK(!error.empty() && error.rfind(entry.error, 0) == 0);
    }
    HOST_CHECK(boxes.texts.size() == (entry.boxShown ? 1u : 0u));
    // The box must show the very text that the last-error call returns. The size is tested again
    // because a failed check does not stop the row.
    if (entry.boxShown && boxes.texts.size() == 1) HOST_CHECK(boxes.texts[0] == error);
  }
  host.abort = false;
  // From here QueryInterface hands out the impersonation callback, so the listing that was refused
  // in the table must now succeed and reach QSA_SetMandatorList.
  host.impersonates = true;
  HOST_CHECK(object->QSA_RunQSA(static_cast<IRkQsaCB_AppInfo*>(&host), QSA_ACTION_DEFAULT,
                                QSA_RUNFLAG_LIST_MANDATORS) == kOk);
  HOST_CHECK(host.listed >= 1);
}

// Action 5: cancelled at its question nothing is downloaded; answered OK, the downloaded settings are taken, the
// file is deleted and the user is told.
void RunAutoSetting(IRkQsa* object, Host& host, Boxes& boxes, const std::string& downloaded) {
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before the run reads it.
  std::ofstream(downloaded) << "[newsfeed]\nurl=https://news.test/\n[logging]\nlevel=9\n";
  host.settingFile = WindowsPath(downloaded);
  boxes.texts.clear();
  boxes.answers = {kButtonCancel};
  // Cancelling the question counts as a successful run: the result is kOk, not kCancelled, and the
  // file is left in place.
  HOST_CHECK(object->QSA_RunQSA(static_cast<IRkQsaCB_AppInfo*>(&host), QSA_ACTION_AUTOSETTING, 0) == kOk);
  HOST_CHECK(boxes.texts.size() == 1);
  HOST_CHECK(std::filesystem::exists(downloaded));
  boxes.texts.clear();
  // Only the question takes this answer; the closing message finds the queue empty and gets the
  // default OK.
  boxes.answers = {kButtonOk};
  HOST_CHECK(object->QSA_RunQSA(static_cast<IRkQsaCB_AppInfo*>(&host), QSA_ACTION_AUTOSETTING, 0x100u) == kOk);
  HOST_CHECK(boxes.texts.size() == 2);
  HOST_CHECK(!std::filesystem::exists(downloaded));
}

// Returns 5 or 6 when the set-up fails and 0 once the runs were made; failed checks show in
// g_failures alone.
int RunAll(void* library, const std::string& root) {
  auto setResponder = reinterpret_cast<PFN_OrvekSetMessageBoxResponder>(dlsym(library, "OrvekSetMessageBoxResponder"));
  auto setHost = reinterpret_cast<PFN_RKSetHost>(dlsym(library, "RKSetHost"));
  auto create = reinterpret_cast<PFN_CreateQSAInstanceW>(dlsym(library, "CreateQSAInstanceW"));
  if (setResponder == nullptr || setHost == nullptr || create == nullptr) return 5;
  Boxes boxes;
  // The component keeps the address of boxes until the responder is cleared below, so boxes must
  // outlive every run.
  setResponder(&AnswerBox, &boxes);
  const std::string services = root + "/services";
  std::filesystem::create_directories(services);
  const std::string ini = root + "/host.ini";
  const std::u16string servicesPath = WindowsPath(services);
  // Started before the settings file is written, because its addresses contain the port chosen at
  // run time.
  AlbumService albums;
  std::ofstream(ini) << "[orvekqsa-overrides]\nrkserv*enable=1\nrkserv*directory="
                     << std::string(servicesPath.begin(), servicesPath.end()) << "\nqsa*starturl=" << albums.Url("/start")
                     << "\nuserdata*starturl=" << albums.Url("/directory")
                     << "\nInternet_Settings*ping_url=" << albums.Url("/ping") << "\n";
  Host host;
  host.iniFile = WindowsPath(ini);
  setHost(static_cast<IRkQsaCB_AppInfo*>(&host));
  IRkQsa* object = create();
  if (object == nullptr) return 6;
  RunActions(object, host, boxes);
  RunAutoSetting(object, host, boxes, root + "/download.cfg");
  // Zero shows that this was the last reference, so no run kept one to the object.
  HOST_CHECK(object->Release() == 0);
  // Host and responder are taken back before the count is checked, so a reference held for the
  // registered host has been given up by then.
  setHost(nullptr);
  setResponder(nullptr, nullptr);
  HOST_CHECK(host.refs == 0);
  return 0;
}

}  // namespace

// Exit codes: 0 all checks passed, 1 a check failed, 2 wrong arguments, 3 no temporary root, 4 the
// library did not load, 5 an export is missing, 6 no object was created.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  char root[] = "/tmp/orvek-hostrun-XXXXXX";
  // mkdtemp replaces the X's in place, hence the writable array. ORVEK_ROOT is set before the
  // library is loaded, so code that runs during the load already sees it.
  if (mkdtemp(root) == nullptr || setenv("ORVEK_ROOT", root, 1) != 0) return 3;
  // RTLD_NOW resolves the library's function references at once, so an unresolved one fails here
  // with code 4 and not in the middle of a run.
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 4;
  }
  const int setUp = RunAll(library, root);
  // Unloaded before the folder is removed, so files the unload may still write below the root go
  // as well.
  dlclose(library);
  // With an error code the removal does not throw, and a folder that cannot be removed does not
  // change the exit code.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  if (setUp != 0) return setUp;
  return g_failures == 0 ? 0 : 1;
}
