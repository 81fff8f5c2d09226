// The MIME filter registered in the process's session, with the headless browser fetching from a server on
// 127.0.0.1: which answers it catches, what its owners of both versions hear (and how their answers steer it),
// that the page shows an empty plain-text document instead, and, driven directly over a protocol of the test's,
// the text repairs, the cap, the temporary files of its own and the release of its owner.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/browser/BrowserTestSupport.h"
#include "platform/browser/PageDriver.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/ShellFolders.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/kernel/Memory.h"
#include "platform/types/WideString.h"
#include "qsa/dialogs/RkMimeFilter.h"
#include "support/HttpTestServer.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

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
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString, INT64 total, CStringArray* lines) override {
    calls.push_back("Start(" + std::to_string(total) + (lines != nullptr && lines->GetSize() == 0 ? ")" : ",lines)"));
    return S_OK;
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
