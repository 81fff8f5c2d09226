// The MIME filter registered in the process's session, with the headless browser fetching from a server on
// 127.0.0.1: which answers it catches, what its owners of both versions hear (and how their answers steer it),
// that the page shows an empty plain-text document instead, and, driven directly over a protocol of the test's,
// the text repairs, the cap, the temporary files of its own and the release of its owner.
#include <gtest/gtest.h>

#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/browser/BrowserTestSupport.h"
#include "platform/browser/PageDriver.h"
#include "platform/com/ComObject.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/WideString.h"
#include "qsa/base/SystemFacts.h"
#include "qsa/dialogs/RkMimeFilter.h"
#include "support/HttpTestServer.h"
#include "tests/qsa/core/RkQsaTestSupport.h"
#include "tests/qsa/transport/HttpFileTestSupport.h"

namespace {

using testsupport::HttpTestServer;

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

// An owner of either version: it records what it hears and answers as the test sets it.
class RecordingOwner final : public IRkNotifyMimeEvents2 {
 public:
  explicit RecordingOwner(int version) : version_(version) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IRkNotifyMimeEvents || (iid == IID_IRkNotifyMimeEvents2 && version_ == 2)) {
      *object = static_cast<IRkNotifyMimeEvents2*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

  HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString url, IXMLDOMDocument* document) override {
    lastUrl = url;
    CComBSTR text;
    CComPtr<IXMLDOMElement> root;
    if (document != nullptr && SUCCEEDED(document->get_documentElement(&root)) && root) root->get_text(&text);
    documentText = text.m_str != nullptr ? std::u16string(text.m_str) : std::u16string();
    calls.push_back("Result");
    return documentAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyData(CString, const BYTE* bytes, INT64 size) override {
    data.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    calls.push_back("Data(" + std::to_string(size) + ")");
    return dataAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString, INT64 received, INT64 total) override {
    calls.push_back("Progress(" + std::to_string(received) + "," + std::to_string(total) + ")");
    if (onProgress) onProgress(received);
    return progressAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString, INT64 total, CStringArray* lines) override {
    calls.push_back("Start(" + std::to_string(total) + (lines != nullptr && lines->GetSize() == 0 ? ")" : ",lines)"));
    return transferStartAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL completed) override {
    calls.push_back(completed ? "End" : "Declined");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyResponseStart(CString) override {
    calls.push_back("ResponseStart");
    return startAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyResponseComplete() override {
    calls.push_back("ResponseComplete");
    return completeAnswer;
  }
  HRESULT STDMETHODCALLTYPE NotifyDataChunk(const BYTE* bytes, DWORD size) override {
    chunks.append(reinterpret_cast<const char*>(bytes), size);
    calls.push_back("Chunk(" + std::to_string(size) + ")");
    return chunkAnswer;
  }

  size_t Count(const std::string& prefix) const {
    size_t count = 0;
    for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  int version_;
  LONG references = 1;
  HRESULT startAnswer = E_NOTIMPL;
  HRESULT completeAnswer = E_NOTIMPL;
  HRESULT chunkAnswer = E_NOTIMPL;
  HRESULT dataAnswer = S_OK;
  HRESULT documentAnswer = S_OK;
  HRESULT transferStartAnswer = S_OK;
  HRESULT progressAnswer = S_OK;
  std::vector<std::string> calls;
  std::string data;
  std::string chunks;
  std::u16string documentText;
  CString lastUrl;
  std::function<void(INT64)> onProgress;
};

// The files in the Internet cache folder.
std::vector<std::string> CacheFiles() {
  WCHAR folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, nullptr, 0, folder);
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(platform::MapToLinux(folder).path, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string Xml(size_t length) {
  std::string body = "<?xml version=\"1.0\"?><r>";
  while (body.size() + 4 < length) body += static_cast<char>('a' + body.size() % 26);
  return body + "</r>";
}

class MimeFilterTest : public rkqsatest::AppFixture {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    sink_.Attach(new browsertest::RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(platform::browser::WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_),
              S_OK);
    filter_ = new CRkMimeFilter();
  }
  void TearDown() override {
    filter_->Unregister();
    filter_->Release();
    EXPECT_FALSE(platform::inet::HasUrlMonikerRegistrations());
    CoUninitialize();
  }

  void Serve(const std::string& path, const std::string& body, const std::string& type) {
    server_.Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, type);
    });
  }
  // Navigates and handles messages until the page is complete.
  void Show(const std::string& path) {
    const size_t before = sink_->Count("DocumentComplete");
    CComBSTR url(server_.WideUrl(path));
    ASSERT_EQ(control_->Navigate(url, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", before + 1));
  }
  std::u16string MimeType() {
    CComPtr<IDispatch> dispatch;
    CComPtr<IHTMLDocument2> document;
    CComBSTR type;
    if (SUCCEEDED(control_->get_Document(&dispatch)) && dispatch &&
        SUCCEEDED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document)))) {
      document->get_mimeType(&type);
    }
    return type.m_str != nullptr ? std::u16string(type.m_str) : std::u16string();
  }
  std::string BodyText() {
    platform::browser::PageDriver driver(control_);
    CComPtr<IDispatch> dispatch;
    CComPtr<IHTMLDocument2> document;
    CComPtr<IHTMLElement> body;
    CComBSTR inner;
    if (FAILED(control_->get_Document(&dispatch)) || !dispatch ||
        FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) ||
        FAILED(document->get_body(&body)) || !body || FAILED(body->get_innerHTML(&inner)) || !inner) {
      return {};
    }
    return Narrow(std::u16string(inner.m_str));
  }

  HttpTestServer server_;
  browsertest::ParentWindow parent_;
  CComPtr<browsertest::RecordingSink> sink_;
  CComPtr<platform::browser::WebBrowserControl> control_;
  // Outlive the filter, which releases its owner when it goes.
  RecordingOwner owner1_{1};
  RecordingOwner owner2_{2};
  CRkMimeFilter* filter_ = nullptr;
};

TEST_F(MimeFilterTest, TheDefaultListCatchesItsThirtySixSpellingsAndNothingElse) {
  RecordingOwner& owner = owner1_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->RegisterDefault(), S_OK);
  std::vector<std::pair<std::string, bool>> cases;
  const std::u16string list = kRkMimeFilterDefaultTypes;
  size_t start = 0;
  for (size_t comma = list.find(u','); start <= list.size(); comma = list.find(u',', start)) {
    cases.emplace_back(Narrow(list.substr(start, comma - start)), true);
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  ASSERT_EQ(cases.size(), 36u);
  for (const char* other : {"text/html", "text/plain", "application/json", "Text/Xml", "text/xml ;charset=utf-8",
                            "application/xml; charset=utf8", "application/rss+xml; charset=UTF-8"}) {
    cases.emplace_back(other, false);
  }
  const std::string body = "<?xml version=\"1.0\"?><feed>items</feed>";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    owner.calls.clear();
    owner.data.clear();
    const std::string path = "/answer" + std::to_string(i);
    Serve(path, body, cases[i].first);
    Show(path);
    EXPECT_EQ(owner.data, cases[i].second ? body : "");
    EXPECT_EQ(owner.Count("Result"), cases[i].second ? 1u : 0u);
    if (cases[i].second) {
      EXPECT_EQ(MimeType(), u"text/plain");
      EXPECT_EQ(BodyText(), "");
    } else {
      EXPECT_NE(BodyText().find("items"), std::string::npos);
    }
  }
}

TEST_F(MimeFilterTest, AnAnswerOfKnownLengthComesInChunksToAFirstVersionOwnerThroughItsOwnFile) {
  RecordingOwner& owner = owner1_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->Register(u"text/xml", u""), S_OK);
  const std::string body = Xml(3000);
  Serve("/known", body, "text/xml");
  Show("/known");
  const std::vector<std::string> expected = {"Start(0)",   "Start(3000)",         "Progress(1024,3000)",
                                             "Progress(2048,3000)", "Progress(3000,3000)", "Result",
                                             "Data(3000)", "End",                 "Progress(0,0)",
                                             "End"};
  EXPECT_EQ(owner.calls, expected);
  EXPECT_EQ(owner.data, body);
  EXPECT_EQ(Narrow(owner.lastUrl.GetString()), server_.Url("/known"));
  EXPECT_EQ(MimeType(), u"text/plain");
  EXPECT_EQ(BodyText(), "");
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(MimeFilterTest, AChunkedAnswerWrittenSlowlyArrivesWholeWithoutATotal) {
  RecordingOwner& owner = owner1_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->Register(u"application/xml", u""), S_OK);
  std::string body = "<r>";
  for (int i = 0; body.size() < 100000; ++i) body += "<i n=\"" + std::to_string(i) + "\">\xC3\xA4</i>";
  body += "</r>";
  const size_t piece = 20000;
  // The server writes its next piece once the owner has heard of every byte before it.
  std::mutex lock;
  std::condition_variable heard;
  INT64 received = 0;
  owner.onProgress = [&](INT64 bytes) {
    const std::lock_guard<std::mutex> guard(lock);
    received = bytes;
    heard.notify_all();
  };
  server_.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/xml", [&](size_t offset, httplib::DataSink& sink) {
      if (offset >= body.size()) {
        sink.done();
        return true;
      }
      std::unique_lock<std::mutex> guard(lock);
      if (!heard.wait_for(guard, std::chrono::seconds(20), [&] { return received >= static_cast<INT64>(offset); })) return false;
      guard.unlock();
      return sink.write(body.data() + offset, std::min(piece, body.size() - offset));
    });
  });
  Show("/slow");
  EXPECT_EQ(owner.data, body);
  EXPECT_EQ(owner.Count("Start("), 1u);
  EXPECT_GE(owner.Count("Progress("), body.size() / 1024);
  EXPECT_EQ(owner.Count("Result"), 1u);
  EXPECT_EQ(MimeType(), u"text/plain");
}

}  // namespace

namespace {

// How a second-version owner answers, and what it then hears and the page shows.
struct OwnerCase {
  const char* name;
  HRESULT start;
  HRESULT complete;
  HRESULT chunk;
  bool result;
  // The page is empty: the filter took the answer (as plain text unless it gave up on it).
  bool pageEmpty;
  bool gaveUp;
  const char* last;
};

TEST_F(MimeFilterTest, ASecondVersionOwnerSteersHowTheAnswerIsCollected) {
  const OwnerCase cases[] = {
      {"memory only", S_OK, E_FAIL, E_NOTIMPL, true, true, false, "End"},
      {"memory and file", E_NOTIMPL, E_NOTIMPL, E_NOTIMPL, true, true, false, "End"},
      {"declined", E_FAIL, E_FAIL, E_NOTIMPL, false, false, false, "Declined"},
      {"owner takes the chunks", S_OK, E_FAIL, S_OK, false, true, false, "End"},
      {"owner refuses a chunk", S_OK, E_FAIL, E_ACCESSDENIED, false, true, true, "End"},
      {"owner dealt with the answer", S_OK, S_OK, E_NOTIMPL, false, true, false, "End"},
  };
  RecordingOwner& owner = owner2_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->Register(u"application/rss+xml", u""), S_OK);
  const std::string body = "<?xml version=\"1.0\"?><rss>" + std::string(2500, 'i') + "</rss>";
  Serve("/feed", body, "application/rss+xml");
  for (const OwnerCase& test : cases) {
    SCOPED_TRACE(test.name);
    owner.calls.clear();
    owner.data.clear();
    owner.chunks.clear();
    owner.startAnswer = test.start;
    owner.completeAnswer = test.complete;
    owner.chunkAnswer = test.chunk;
    Show("/feed");
    EXPECT_EQ(owner.Count("Result"), test.result ? 1u : 0u);
    EXPECT_EQ(owner.data, test.result ? body : "");
    // Every chunk is offered to the owner first, up to the one it refuses.
    EXPECT_EQ(owner.chunks, !test.pageEmpty ? "" : test.gaveUp ? body.substr(0, 1024) : body);
    EXPECT_EQ(owner.calls.back(), test.last);
    if (test.pageEmpty) {
      EXPECT_EQ(MimeType(), test.gaveUp ? u"application/rss+xml" : u"text/plain");
      EXPECT_EQ(BodyText(), "");
    } else {
      EXPECT_NE(BodyText().find("iii"), std::string::npos);
    }
    EXPECT_TRUE(CacheFiles().empty());
  }
}

TEST_F(MimeFilterTest, FailingOwnerNotificationsStillEndTheTransfer) {
  RecordingOwner& owner = owner1_;
  owner.documentAnswer = E_FAIL;
  owner.dataAnswer = E_FAIL;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->Register(u"text/xml", u""), S_OK);
  Serve("/x", "<r>x</r>", "text/xml");
  Show("/x");
  const std::vector<std::string> tail(owner.calls.end() - 5, owner.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Result", "Data(8)", "End", "Progress(0,0)", "End"}));
}

TEST_F(MimeFilterTest, AFirstVersionOwnerRefusingTheStartOrTheProgressGetsNoResult) {
  RecordingOwner& owner = owner1_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->Register(u"text/xml", u""), S_OK);
  Serve("/x", Xml(3000), "text/xml");
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "start refused" : "progress refused");
    owner.calls.clear();
    owner.data.clear();
    owner.transferStartAnswer = atStart ? E_FAIL : S_OK;
    owner.progressAnswer = atStart ? S_OK : E_FAIL;
    Show("/x");
    EXPECT_EQ(owner.Count("Result"), 0u);
    EXPECT_EQ(owner.data, "");
    EXPECT_EQ(owner.Count("Progress(1024"), atStart ? 0u : 2u) << "the refused one and the end's";
    EXPECT_EQ(owner.Count("Progress(2048"), 0u) << "nothing more is handed over after the refusal";
    EXPECT_EQ(MimeType(), u"text/xml") << "the page is not taken";
    EXPECT_TRUE(CacheFiles().empty());
  }
}

TEST_F(MimeFilterTest, AFormPostWhoseAnswerIsXmlIsCaught) {
  RecordingOwner& owner = owner1_;
  filter_->SetOwner(&owner);
  ASSERT_EQ(filter_->RegisterDefault(), S_OK);
  Serve("/form", "<html><body><form id=\"f\" method=\"post\" action=\"/post\"><input name=\"a\" value=\"1\">"
                 "</form></body></html>", "text/html");
  server_.Post("/post", [](const httplib::Request& request, httplib::Response& response) {
    std::string text = request.body;
    text.replace(text.find('&'), 1, "&amp;");
    response.set_content("<answer>" + text + "</answer>", "text/xml; charset=utf-8");
  });
  Show("/form");
  platform::browser::PageDriver driver(control_);
  ASSERT_EQ(driver.SubmitForm(u"f", {{u"b", u"2"}}), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(owner.data, "<answer>a=1&amp;b=2</answer>");
  EXPECT_EQ(owner.documentText, u"a=1&b=2");
  EXPECT_EQ(MimeType(), u"text/plain");
}

TEST_F(MimeFilterTest, RegistrationAnswersAsItsStateSays) {
  EXPECT_EQ(filter_->Unregister(), E_FAIL);
  EXPECT_EQ(filter_->Register(u"", u""), E_FAIL);
  EXPECT_TRUE(filter_->IsRegistered());
  EXPECT_EQ(filter_->RegisterDefault(), E_FAIL);
  EXPECT_EQ(platform::inet::MimeFilterFor(u"text/xml"), nullptr);
  EXPECT_EQ(filter_->Unregister(), S_OK);
  EXPECT_FALSE(filter_->IsRegistered());
  ASSERT_EQ(filter_->Register(u"text/xml , application/xml", u"http"), S_OK);
  EXPECT_NE(platform::inet::MimeFilterFor(u"application/xml"), nullptr);
  EXPECT_EQ(platform::inet::NameSpacesFor(u"http").size(), 1u);
  EXPECT_EQ(filter_->Unregister(), S_OK);
  EXPECT_FALSE(platform::inet::HasUrlMonikerRegistrations());
}

// The protocol below of a directly driven filter: it hands out its bytes in reads of at most pieceBytes.
class BytesBelow final : public ComObject<BytesBelow, Answers<IInternetProtocolRoot, IInternetProtocol>,
                                          IInternetProtocol> {
 public:
  BytesBelow(std::string bytes, ULONGLONG length) : bytes_(std::move(bytes)), left_(length) {}

  HRESULT STDMETHODCALLTYPE Start(LPCWSTR, IInternetProtocolSink*, IInternetBindInfo*, DWORD, HANDLE_PTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Abort(HRESULT, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Terminate(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Suspend() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Resume() override { return S_OK; }
  // The bytes, repeated as often as the length asks.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    ULONG count = 0;
    while (count < size && left_ > 0) {
      static_cast<char*>(buffer)[count++] = bytes_[position_++ % bytes_.size()];
      --left_;
    }
    *read = count;
    return left_ > 0 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

  ULONGLONG Left() const { return left_; }

 private:
  std::string bytes_;
  size_t position_ = 0;
  ULONGLONG left_;
};

// The browser side of a directly driven filter: its bind information (a GET of the address) and its sink.
class Reader final : public ComObject<Reader, Answers<IInternetBindInfo, IInternetProtocolSink>, IInternetBindInfo,
                                      IInternetProtocolSink> {
 public:
  // With post data the request is a POST of those bytes in a new block for each asker, who frees it.
  explicit Reader(std::u16string url, std::string post = {}) : url_(std::move(url)), post_(std::move(post)) {}

  HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override {
    *flags = 0;
    const ULONG size = info->cbSize;
    *info = BINDINFO{};
    info->cbSize = size;
    if (post_.empty()) return S_OK;
    info->dwBindVerb = BINDVERB_POST;
    info->stgmedData.tymed = TYMED_HGLOBAL;
    info->stgmedData.hGlobal = GlobalAlloc(GMEM_MOVEABLE, post_.size());
    std::memcpy(GlobalLock(info->stgmedData.hGlobal), post_.data(), post_.size());
    GlobalUnlock(info->stgmedData.hGlobal);
    info->cbstgmedData = static_cast<DWORD>(post_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindString(ULONG id, LPOLESTR* strings, ULONG, ULONG* fetched) override {
    *fetched = 0;
    if (id != BINDSTRING_URL) return E_FAIL;
    strings[0] = static_cast<LPOLESTR>(CoTaskMemAlloc((url_.size() + 1) * sizeof(WCHAR)));
    std::copy(url_.c_str(), url_.c_str() + url_.size() + 1, strings[0]);
    *fetched = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE) verifiedType = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReportResult(HRESULT, DWORD, LPCWSTR) override { return S_OK; }

  std::u16string verifiedType;

 private:
  std::u16string url_;
  std::string post_;
};

// A filter instance of the registering object's factory, started in filter mode over its own protocol below.
class DrivenFilter {
 public:
  DrivenFilter(CRkMimeFilter& factory, const std::u16string& url, std::string bytes, ULONGLONG length = 0) {
    below.Attach(new BytesBelow(bytes, length != 0 ? length : bytes.size()));
    reader.Attach(new Reader(url));
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&filter)), S_OK);
    PROTOCOLFILTERDATA data{sizeof(PROTOCOLFILTERDATA), nullptr, below, nullptr, 0};
    started = filter->Start(url.c_str(), reader, reader, PI_FILTER_MODE, reinterpret_cast<HANDLE_PTR>(&data));
  }
  ~DrivenFilter() {
    if (filter) filter->Terminate(0);
  }
  // Reads until the filter says all is read; the bytes the browser would get.
  std::string ReadAll() {
    std::string shown;
    char buffer[4096];
    for (;;) {
      ULONG read = 0;
      const HRESULT result = filter->Read(buffer, sizeof(buffer), &read);
      shown.append(buffer, read);
      if (result != S_OK) return shown;
    }
  }

  CComPtr<BytesBelow> below;
  CComPtr<Reader> reader;
  CComPtr<IInternetProtocol> filter;
  HRESULT started = E_FAIL;
};

std::string Utf16Bytes(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST_F(MimeFilterTest, TheTextRepairsKeepTheCharactersOfEachEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const std::u16string mixed = u"\u010C\u4E2D\u00E4\u00DF";
  const Case cases[] = {
      {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC4\x8C\xE4\xB8\xAD\xC3\xA4\xC3\x9F</r>", mixed},
      {"8-bit text declared as UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Gr\xFC\xDF" "e</r>",
       u"Gr\u00FC\u00DFe"},
      {"undeclared UTF-8", "<r>\xC4\x8C\xE4\xB8\xAD\xC3\xA4\xC3\x9F</r>", mixed},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<r>\xC4\x8C\xE4\xB8\xAD\xC3\xA4&szlig;</r>", mixed},
      {"UTF-16 little-endian", Utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>" + mixed + u"</r>", false),
       mixed},
      {"UTF-16 big-endian", Utf16Bytes(u"<r>" + mixed + u"</r>", true), mixed},
      {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE4&auml;\xDF</r>", u"\u00E4\u00E4\u00DF"},
      {"undeclared 8-bit", "<r>\xE4&Ouml;</r>", u"\u00E4\u00D6"},
      {"line breaks", "<r>a<br/>b<BR>c<br>d<BR/>e</r>", u"a\nb\nc\nd\ne"},
  };
  filter_->SetOwner(&owner1_);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    owner1_.documentText.clear();
    DrivenFilter driven(*filter_, u"http://127.0.0.1/feed", test.bytes);
    ASSERT_EQ(driven.started, S_OK);
    EXPECT_EQ(driven.ReadAll(), "");
    EXPECT_EQ(owner1_.documentText, test.text);
    EXPECT_EQ(owner1_.data, test.bytes);
    EXPECT_EQ(driven.reader->verifiedType, u"text/plain");
  }
}

TEST_F(MimeFilterTest, AFileAddressIsSwallowedWithoutAResult) {
  filter_->SetOwner(&owner1_);
  DrivenFilter driven(*filter_, u"file:///C:/feed.xml", "<r>local</r>");
  ASSERT_EQ(driven.started, S_OK);
  EXPECT_EQ(driven.ReadAll(), "");
  EXPECT_EQ(owner1_.Count("Result"), 0u);
  EXPECT_EQ(owner1_.Count("Data"), 0u);
  EXPECT_EQ(owner1_.Count("Progress"), 1u);
  EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(MimeFilterTest, EachInstanceCollectsInANewFileOfItsOwn) {
  filter_->SetOwner(&owner1_);
  // A file an earlier answer left in the cache folder stays out of the new ones.
  WCHAR folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, nullptr, 0, folder);
  std::ofstream(platform::MapToLinux(folder).path + "/File.tmp") << std::string(5000, 'o');
  DrivenFilter longer(*filter_, u"http://127.0.0.1/long", "<r>" + std::string(3000, 'l') + "</r>");
  DrivenFilter shorter(*filter_, u"http://127.0.0.1/short", "<r>s</r>");
  ASSERT_EQ(longer.started, S_OK);
  ASSERT_EQ(shorter.started, S_OK);
  EXPECT_EQ(CacheFiles().size(), 3u);
  longer.ReadAll();
  EXPECT_EQ(owner1_.data, "<r>" + std::string(3000, 'l') + "</r>");
  shorter.ReadAll();
  EXPECT_EQ(owner1_.data, "<r>s</r>");
  EXPECT_EQ(owner1_.documentText, u"s");
  EXPECT_EQ(CacheFiles(), std::vector<std::string>{"File.tmp"});
}

TEST_F(MimeFilterTest, AnAnswerPastTheCapIsGivenUpWithoutAResult) {
  owner2_.startAnswer = S_OK;
  filter_->SetOwner(&owner2_);
  DrivenFilter driven(*filter_, u"http://127.0.0.1/huge", "<r>aaaaaaaa", kRkMimeFilterMaxCollectedBytes + 5000);
  ASSERT_EQ(driven.started, S_OK);
  EXPECT_EQ(driven.ReadAll(), "");
  EXPECT_EQ(owner2_.Count("Result"), 0u);
  EXPECT_EQ(owner2_.Count("Data"), 0u);
  EXPECT_EQ(owner2_.calls.back(), "End");
  EXPECT_EQ(owner2_.Count("Progress"), kRkMimeFilterMaxCollectedBytes / 1024);
  // Nothing more is read once the filter gave up.
  EXPECT_GT(driven.below->Left(), 0u);
}

TEST_F(MimeFilterTest, TheOwnerIsReleasedWithTheFilterWhateverResetCallbackSays) {
  for (const int reset : {1, 0}) {
    SCOPED_TRACE(reset);
    SetResetCallback(reset);
    RecordingOwner owner(1);
    CRkMimeFilter* filter = new CRkMimeFilter();
    filter->SetOwner(&owner);
    CComPtr<IInternetProtocol> instance;
    ASSERT_EQ(filter->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&instance)), S_OK);
    EXPECT_EQ(owner.references, 3);
    instance.Release();
    filter->Release();
    EXPECT_EQ(owner.references, 1);
  }
}

// An outer object that counts the references its inner filter lends out.
class Outer final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  LONG references = 1;
};

TEST_F(MimeFilterTest, AnAggregatedInstanceLendsItsInterfacesUnderTheOuterObject) {
  Outer outer;
  void* object = nullptr;
  EXPECT_EQ(filter_->CreateInstance(&outer, IID_IInternetProtocol, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  IUnknown* inner = nullptr;
  ASSERT_EQ(filter_->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  IInternetProtocolSink* sink = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IInternetProtocolSink, reinterpret_cast<void**>(&sink)), S_OK);
  EXPECT_EQ(outer.references, 2);
  IUnknown* identity = nullptr;
  EXPECT_EQ(sink->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), E_NOINTERFACE);
  sink->Release();
  EXPECT_EQ(outer.references, 1);
  EXPECT_EQ(inner->Release(), 0u);
}

// The reported Windows version for the length of a test.
class ReportedVersion {
 public:
  explicit ReportedVersion(DWORD major) { platform::SetReportedVersion(major, major == 6 ? 1 : 0, 7601); }
  ~ReportedVersion() { platform::ClearReportedVersion(); }
};

TEST_F(MimeFilterTest, ARequestOfARegisteredProtocolIsLoggedWithoutItsSecretsAndLeftToTheDefault) {
  filter_->SetOwner(&owner1_);
  CComPtr<IInternetProtocol> handler;
  ASSERT_EQ(filter_->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&handler)), S_OK);
  // Only systems from version 7 on write the request block.
  for (const DWORD major : {6u, 10u}) {
    SCOPED_TRACE(major);
    const ReportedVersion version(major);
    httpfiletest::CapturedLog log;
    CComPtr<Reader> reader;
    reader.Attach(new Reader(u"http://127.0.0.1/login?password=hunter2&user=me"));
    EXPECT_EQ(handler->Start(u"http://127.0.0.1/login", reader, reader, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    const std::u16string text = log.TakeText();
    if (major >= 7) {
      EXPECT_NE(text.find(u"CRkMimeFilter::LogRequestData:"), std::u16string::npos) << Utf16ToUtf8(text);
      EXPECT_NE(text.find(u"\tBINDSTRING_URL:http://127.0.0.1/login?password=***"), std::u16string::npos);
      EXPECT_NE(text.find(u"\tBINDSTRING_PASSWORD:\n"), std::u16string::npos);
    } else {
      EXPECT_EQ(text.find(u"CRkMimeFilter::LogRequestData:"), std::u16string::npos);
    }
    EXPECT_EQ(text.find(u"hunter2"), std::u16string::npos);
  }
  EXPECT_TRUE(owner1_.calls.empty());
}

TEST_F(MimeFilterTest, APostsDataIsLoggedAfterTheBindStringsWithoutItsSecretsUpToItsCap) {
  filter_->SetOwner(&owner1_);
  CComPtr<IInternetProtocol> handler;
  ASSERT_EQ(filter_->CreateInstance(nullptr, IID_IInternetProtocol, reinterpret_cast<void**>(&handler)), S_OK);
  const ReportedVersion version(10);
  const std::string atCap = "x=" + std::string(999999 - 2, 'a');
  const struct {
    std::string post;
    bool logged;
  } cases[] = {{"user=me&password=hunter2&mark=PostMark", true}, {atCap + "PostMark", false},
               {atCap.substr(0, atCap.size() - 8) + "PostMark", true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.post.size());
    httpfiletest::CapturedLog log;
    CComPtr<Reader> reader;
    reader.Attach(new Reader(u"http://127.0.0.1/login", test.post));
    EXPECT_EQ(handler->Start(u"http://127.0.0.1/login", reader, reader, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
    const std::u16string text = log.TakeText();
    const size_t bindStrings = text.find(u"\tBINDSTRING_URL:");
    ASSERT_NE(bindStrings, std::u16string::npos);
    EXPECT_EQ(text.find(u"PostMark") != std::u16string::npos, test.logged);
    if (test.logged) {
      EXPECT_GT(text.find(u"PostMark"), bindStrings);
    }
    EXPECT_EQ(text.find(u"hunter2"), std::u16string::npos);
  }
}

}  // namespace
