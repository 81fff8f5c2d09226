// Fetches through the URL monikers against local servers: a MIME filter registered for the answer's exact
// Content-Type text sits between the default protocol and the reader and sees the body in the pieces it arrives
// in; name-space handlers see each request with its bind strings and POST data first and leave it to the default
// protocol; the feature table and the (empty) URL cache answer as the functions say.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/inet/DefaultProtocol.h"
#include "platform/inet/FeatureControls.h"
#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetProtocol.h"
#include "platform/inet/UrlBinding.h"
#include "platform/inet/UrlCache.h"
#include "platform/inet/UrlMonikerSession.h"
#include "platform/kernel/GlobalMemory.h"
#include "platform/kernel/Memory.h"
#include "platform/types/LastError.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

// Drives BindToUrl against a local HTTP server and checks both the answer and what the COM objects
// on the way to it were shown. The fixture holds the session and two factories: a PassFilter reads
// from the protocol below and relays reports to the sink above, while a RecordingHandler notes the
// request and declines it. Both write into a Seen record that the fixture owns and the test reads
// once the fetch has returned. Registrations outlive a single fetch, so each test has to leave
// none behind, which TearDown checks. The last two tests call the feature and cache functions
// directly, without a server.
constexpr CLSID kTestClsid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// What the test's filters and handlers saw.
struct Seen {
  // One entry per Read that delivered bytes, so the borders follow the reader's calls; a read of
  // zero bytes adds nothing.
  std::vector<std::string> pieces;
  int pendingAnswers = 0;
  DWORD startFlags = 0;
  // True only if Start was given filter data with a protocol in it, the source PassFilter needs
  // for its reads.
  bool hadProtocolBelow = false;
  std::u16string url;
  std::u16string agent;
  std::u16string headers;
  // Stays empty unless the bind verb is POST and the data comes as global memory.
  std::string postData;
  bool started = false;
  bool terminated = false;
  // Set by the test: called with the number of pieces each time one more came.
  std::function<void(size_t)> onPiece;
};

// Asks for a single string and turns both a failed call and a fetched count of zero into an empty
// result, so a caller cannot tell a missing string from an empty one.
std::u16string BindString(IInternetBindInfo* info, ULONG id) {
  LPOLESTR text = nullptr;
  ULONG fetched = 0;
  if (FAILED(info->GetBindString(id, &text, 1, &fetched)) || fetched == 0) return {};
  std::u16string value(text);
  // The string was allocated for the caller, so it is freed here, after the copy has been made.
  CoTaskMemFree(text);
  return value;
}

// A filter that hands every byte on unchanged, records the pieces it reads from below and reports its own type.
class PassFilter final : public ComObject<PassFilter, Answers<IInternetProtocolRoot, IInternetProtocol,
                                                              IInternetProtocolSink>,
                                          IInternetProtocol, IInternetProtocolSink> {
 public:
  // startAnswer is what Start will return, which lets a test play a filter that refuses to start.
  PassFilter(Seen& seen, HRESULT startAnswer) : seen_(seen), startAnswer_(startAnswer) {}

  // In filter mode the reserved argument carries a PROTOCOLFILTERDATA whose pProtocol is the
  // source to read from. The call is recorded before anything can fail, so a test sees that the
  // filter was asked even when it refuses.
  HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* info, DWORD flags,
                                  HANDLE_PTR reserved) override {
    seen_.started = true;
    seen_.startFlags = flags;
    seen_.url = url;
    const auto* data = reinterpret_cast<const PROTOCOLFILTERDATA*>(reserved);
    seen_.hadProtocolBelow = data != nullptr && data->pProtocol != nullptr;
    // Leaving here keeps below_ and out_ null. The forwarding methods use both without a check, so
    // they need a Start that got past this line.
    if (FAILED(startAnswer_) || !seen_.hadProtocolBelow) return startAnswer_;
    below_ = data->pProtocol;
    // Holds a reference on the sink until Terminate gives it up.
    out_ = sink;
    (void)info;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) override { return below_->Continue(data); }
  HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) override { return below_->Abort(reason, options); }
  // Drops the sink before passing the call down. A later Read then skips its type report because
  // out_ is null, while below_ stays held until the filter itself is destroyed.
  HRESULT STDMETHODCALLTYPE Terminate(DWORD options) override {
    seen_.terminated = true;
    out_.Release();
    return below_->Terminate(options);
  }
  HRESULT STDMETHODCALLTYPE Suspend() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  // The protocol below fills the caller's buffer directly, so the bytes cannot change on the way;
  // the filter only copies them into the record afterwards. The read pointer must not be null,
  // since the count is looked at after each call.
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    const HRESULT result = below_->Read(buffer, size, read);
    // The result and the byte count are judged separately: a call that delivers 700 bytes and
    // still answers E_PENDING counts as pending and also adds a piece.
    if (result == E_PENDING) ++seen_.pendingAnswers;
    if (*read > 0) {
      seen_.pieces.emplace_back(static_cast<const char*>(buffer), *read);
      // Called after the piece was stored, so the number passed already includes it.
      if (seen_.onPiece) seen_.onPiece(seen_.pieces.size());
    }
    // S_FALSE marks the end of the data. The filter names its own type only now, so the reader has
    // to accept a type that arrives after the body.
    if (result == S_FALSE && out_ != nullptr) out_->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, u"text/x-seen");
    return result;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

  // This and the three reports below serve the filter's other side: it can act as the sink of the
  // protocol beneath it and hands each call to the real sink. They work only between a successful
  // Start and Terminate, while out_ is set.
  HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) override { return out_->Switch(data); }
  HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) override {
    return out_->ReportProgress(status, text);
  }
  HRESULT STDMETHODCALLTYPE ReportData(DWORD flags, ULONG progress, ULONG maximum) override {
    return out_->ReportData(flags, progress, maximum);
  }
  HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR text) override {
    return out_->ReportResult(result, error, text);
  }

 private:
  // Refers to the test's record, which must outlive the filter.
  Seen& seen_;
  HRESULT startAnswer_;
  CComPtr<IInternetProtocol> below_;
  CComPtr<IInternetProtocolSink> out_;
};

// A name-space handler that records the request and leaves it to the default protocol.
class RecordingHandler final
    : public ComObject<RecordingHandler, Answers<IInternetProtocolRoot, IInternetProtocol>, IInternetProtocol> {
 public:
  explicit RecordingHandler(Seen& seen) : seen_(seen) {}

  // Copies all it wants out of the bind info during the call and keeps neither the sink nor the
  // info. The answer at the end declines the request, which sends the binding on to the default
  // protocol.
  HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink*, IInternetBindInfo* info, DWORD flags,
                                  HANDLE_PTR) override {
    seen_.started = true;
    seen_.startFlags = flags;
    seen_.url = url;
    seen_.agent = BindString(info, BINDSTRING_USER_AGENT);
    seen_.headers = BindString(info, BINDSTRING_HEADERS);
    DWORD bindFlags = 0;
    BINDINFO bindInfo{};
    // The size tells GetBindInfo how much of the structure the caller knows, so it has to be set
    // before the call.
    bindInfo.cbSize = sizeof(bindInfo);
    if (SUCCEEDED(info->GetBindInfo(&bindFlags, &bindInfo)) && bindInfo.dwBindVerb == BINDVERB_POST &&
        bindInfo.stgmedData.tymed == TYMED_HGLOBAL) {
      const void* bytes = GlobalLock(bindInfo.stgmedData.hGlobal);
      // The length comes from cbstgmedData and not from the memory block, since a global block may
      // be larger than the data put into it.
      seen_.postData.assign(static_cast<const char*>(bytes), bindInfo.cbstgmedData);
      GlobalUnlock(bindInfo.stgmedData.hGlobal);
    }
    // Runs on every path and frees the medium, so it must come after the copy. If GetBindInfo
    // failed without writing, the structure is still zero apart from its size and holds nothing to
    // free.
    ReleaseBindInfo(&bindInfo);
    return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  }
  // Start has already declined the request, so the handler has no transfer to continue, abort or
  // read; these calls answer with failure.
  HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Abort(HRESULT, DWORD) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE Terminate(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Suspend() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Resume() override { return E_NOTIMPL; }
  // Sets the count even though the read fails, so a caller that looks at it finds zero and not an
  // unset value.
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    *read = 0;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRequest(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRequest() override { return S_OK; }

 private:
  Seen& seen_;
};

// Makes the test's filters (or handlers) over one record of what they saw.
class Factory final : public ComObject<Factory, Answers<IClassFactory>, IClassFactory> {
 public:
  // handler picks the kind of object to make; startAnswer matters only for filters.
  Factory(Seen& seen, bool handler, HRESULT startAnswer = S_OK)
      : seen_(seen), handler_(handler), startAnswer_(startAnswer) {}

  // Attach takes over the new object's reference and QueryInterface adds the caller's own. When
  // made goes out of scope its reference is released, which leaves the caller as owner, or
  // destroys the object if it does not offer the interface asked for.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** object) override {
    CComPtr<IInternetProtocol> made;
    if (handler_) {
      made.Attach(new RecordingHandler(seen_));
    } else {
      made.Attach(new PassFilter(seen_, startAnswer_));
    }
    return made->QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Seen& seen_;
  bool handler_;
  HRESULT startAnswer_;
};

// Lets the server write its next piece only when the reader has seen the one before.
struct Handshake {
  std::mutex lock;
  std::condition_variable changed;
  // The highest piece count reported so far, guarded by lock. A count, unlike a bare signal, is
  // still there for a waiter that arrives late.
  size_t seen = 0;

  // Changes the count under the lock, so a waiter cannot miss the change between testing it and
  // going to sleep.
  void Saw(size_t pieces) {
    const std::lock_guard<std::mutex> guard(lock);
    seen = pieces;
    changed.notify_all();
  }
  // Returns at once if the count was reached before the call. After 20 seconds it gives up and
  // returns false, so a reader that stalls makes the test fail and not hang.
  bool WaitFor(size_t pieces) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(20), [&] { return seen >= pieces; });
  }
};

class UrlMonikerTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running with a null session_.
    ASSERT_EQ(CoInternetGetSession(0, &session_, 0), S_OK);
    // Only makes the factories; registering them is left to each test, so a test that does not
    // register sees plain default behaviour.
    filterFactory_.Attach(new Factory(filterSeen_, false));
    handlerFactory_.Attach(new Factory(handlerSeen_, true));
    // The answer's Content-Type is taken from the query, so /xml?type=text/xml picks it without a
    // route of its own.
    server_.Get("/xml", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("<a>known</a>", request.get_param_value("type"));
    });
  }
  // Removes the filters noted in types_ and, whether or not the test registered one, the http
  // handler. The final check fails for a registration made under another factory, so a test that
  // makes one has to remove it itself.
  void TearDown() override {
    for (const std::u16string& type : types_) session_->UnregisterMimeFilter(filterFactory_, type.c_str());
    session_->UnregisterNameSpace(handlerFactory_, u"http");
    EXPECT_FALSE(platform::inet::HasUrlMonikerRegistrations());
  }

  // The type is noted only after the registration succeeded, so TearDown has no failed one to
  // undo. A failed ASSERT leaves just this helper, and the calling test goes on.
  void RegisterFilter(const std::u16string& type) {
    ASSERT_EQ(session_->RegisterMimeFilter(filterFactory_, kTestClsid, type.c_str()), S_OK);
    types_.push_back(type);
  }

  // The request keeps only a pointer to the POST data, so the string must live until the call
  // returns. The cap of 1 << 20, or 1048576 bytes, lies far above the bodies these tests serve.
  platform::inet::BoundAnswer Fetch(const std::string& path, const std::string* post = nullptr,
                                    std::u16string headers = {}) {
    platform::inet::BindRequest request;
    request.url = server_.WideUrl(path);
    request.userAgent = u"MonikerTest/1.0";
    request.headers = std::move(headers);
    request.postData = post;
    request.maxBodyBytes = 1 << 20;
    return platform::inet::BindToUrl(request);
  }

  HttpTestServer server_;
  CComPtr<IInternetSession> session_;
  // The records are declared before the factories that refer to them; members are destroyed in
  // reverse order, so the records outlast the fixture's factories.
  Seen filterSeen_;
  Seen handlerSeen_;
  CComPtr<Factory> filterFactory_;
  CComPtr<Factory> handlerFactory_;
  // Types registered with filterFactory_ that TearDown still has to remove.
  std::vector<std::u16string> types_;
};

TEST_F(UrlMonikerTest, WithoutAFilterTheAnswerComesWholeWithItsTypeKnownOrChunked) {
  server_.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    // The provider is called again with the number of bytes written so far: offsets 0, 1000 and
    // 2000 give blocks of a, b and c, and at 3000 it ends the body.
    response.set_chunked_content_provider("text/xml; charset=utf-8", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 3000) {
        sink.done();
        return true;
      }
      return sink.write(std::string(1000, static_cast<char>('a' + offset / 1000)).data(), 1000);
    });
  });
  const platform::inet::BoundAnswer known = Fetch("/xml?type=text/xml");
  EXPECT_EQ(known.error, 0u);
  EXPECT_EQ(known.status, 200u);
  EXPECT_EQ(known.body, "<a>known</a>");
  EXPECT_EQ(known.contentType, u"text/xml");
  const platform::inet::BoundAnswer chunked = Fetch("/chunked");
  EXPECT_EQ(chunked.body, std::string(1000, 'a') + std::string(1000, 'b') + std::string(1000, 'c'));
  EXPECT_EQ(chunked.contentType, u"text/xml; charset=utf-8");
}

// Each rejected text differs from the registered one in one respect: the space, the case of the
// charset, the case of the type or the missing parameter. The body is the same either way, so the
// reported type is what tells a filtered answer from an unfiltered one.
TEST_F(UrlMonikerTest, AFilterMatchesOnlyTheExactContentTypeText) {
  RegisterFilter(u"text/xml; charset=utf-8");
  struct Case {
    const char* type;
    bool caught;
  };
  const Case cases[] = {{"text/xml; charset=utf-8", true}, {"text/xml;charset=utf-8", false},
                        {"text/xml; charset=UTF-8", false}, {"TEXT/XML; charset=utf-8", false},
                        {"text/xml", false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.type);
    // Clears the record in place. The factory's reference still points to it, and a start noted in
    // the previous round cannot count for this one.
    filterSeen_ = Seen{};
    const std::string type = test.type;
    server_.Get("/typed", [type](const httplib::Request&, httplib::Response& response) {
      response.set_content("<a>known</a>", type);
    });
    const platform::inet::BoundAnswer answer = Fetch("/typed");
    EXPECT_EQ(filterSeen_.started, test.caught);
    EXPECT_EQ(answer.body, "<a>known</a>");
    EXPECT_EQ(answer.contentType, test.caught ? u"text/x-seen" : std::u16string(test.type, test.type + strlen(test.type)));
  }
}

// Reader and server take turns: the filter's onPiece raises the handshake's count, and the server
// holds its next piece back until then. Without that the pieces could run together in the
// connection and the test would show nothing about slow bodies.
TEST_F(UrlMonikerTest, AFilterSeesASlowBodyInThePiecesItArrivesIn) {
  RegisterFilter(u"application/xml");
  Handshake handshake;
  // The hook refers to a local object, so no fetch may use this record after the test body has
  // ended.
  filterSeen_.onPiece = [&](size_t pieces) { handshake.Saw(pieces); };
  const std::vector<std::string> pieces = {std::string(700, 'x'), std::string(1500, 'y'), std::string(300, 'z')};
  server_.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/xml", [&](size_t offset, httplib::DataSink& sink) {
      // Finds the next piece from the bytes already sent. With sizes 700, 1500 and 300, offset 0
      // gives index 0, 700 gives 1, 2200 gives 2, and 2500 gives 3, which ends the body. This
      // relies on each write sending a whole piece.
      size_t written = 0;
      size_t index = 0;
      while (index < pieces.size() && written < offset) written += pieces[index++].size();
      if (index == pieces.size()) {
        sink.done();
        return true;
      }
      // Each piece after the first only once the reader has handed the one before on.
      if (index > 0 && !handshake.WaitFor(index)) return false;
      return sink.write(pieces[index].data(), pieces[index].size());
    });
  });
  const platform::inet::BoundAnswer answer = Fetch("/slow");
  EXPECT_EQ(answer.error, 0u);
  EXPECT_EQ(answer.body, pieces[0] + pieces[1] + pieces[2]);
  std::string joined;
  for (const std::string& piece : filterSeen_.pieces) joined += piece;
  EXPECT_EQ(joined, answer.body);
  // At least as many, not exactly as many, because a read buffer smaller than a piece splits it.
  EXPECT_GE(filterSeen_.pieces.size(), pieces.size());
  // The second and third pieces are both held back until the one before was read, so the reader
  // has to find nothing waiting at least twice.
  EXPECT_GE(filterSeen_.pendingAnswers, 2);
  EXPECT_TRUE(filterSeen_.startFlags & PI_FILTER_MODE);
  EXPECT_TRUE(filterSeen_.hadProtocolBelow);
  EXPECT_TRUE(filterSeen_.terminated);
}

TEST_F(UrlMonikerTest, AFilterWhoseStartFailsLeavesTheAnswerUnfiltered) {
  CComPtr<Factory> failing;
  failing.Attach(new Factory(filterSeen_, false, E_FAIL));
  // Registered directly because RegisterFilter uses filterFactory_. The test must therefore
  // unregister this factory itself at the end, or the check in TearDown fails.
  ASSERT_EQ(session_->RegisterMimeFilter(failing, kTestClsid, u"text/xml"), S_OK);
  const platform::inet::BoundAnswer answer = Fetch("/xml?type=text/xml");
  EXPECT_TRUE(filterSeen_.started);
  EXPECT_EQ(answer.body, "<a>known</a>");
  // The server's own type shows that the refused filter had no part in the answer; a working one
  // would have reported text/x-seen.
  EXPECT_EQ(answer.contentType, u"text/xml");
  EXPECT_EQ(session_->UnregisterMimeFilter(failing, u"text/xml"), S_OK);
}

TEST_F(UrlMonikerTest, ANameSpaceHandlerSeesTheRequestFirstAndTheDefaultProtocolSendsIt) {
  // The scheme is registered in capitals, while the URL and the removal in TearDown use small
  // letters, so the test also depends on schemes being compared without regard to case.
  ASSERT_EQ(session_->RegisterNameSpace(handlerFactory_, kTestClsid, u"HTTP", 0, nullptr, 0), S_OK);
  server_.Post("/form", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("got " + request.body + " " + request.get_header_value("X-Extra"), "text/plain");
  });
  const std::string post = "name=value&x=%C3%A4";
  const platform::inet::BoundAnswer answer = Fetch("/form", &post, u"X-Extra: yes\r\n");
  EXPECT_TRUE(handlerSeen_.started);
  EXPECT_EQ(handlerSeen_.startFlags & PI_FILTER_MODE, 0u);
  EXPECT_EQ(handlerSeen_.url, server_.WideUrl("/form"));
  EXPECT_EQ(handlerSeen_.agent, u"MonikerTest/1.0");
  EXPECT_EQ(handlerSeen_.headers, u"X-Extra: yes\r\n");
  EXPECT_EQ(handlerSeen_.postData, post);
  // The server echoes the body and the extra header, which shows that both survived the handler's
  // refusal and reached the wire.
  EXPECT_EQ(answer.body, "got " + post + " yes");
  // Exactly one request: asking the handler first must not make the binding send twice.
  ASSERT_EQ(server_.Requests().size(), 1u);
  EXPECT_EQ(server_.Requests()[0].Header("User-Agent"), "MonikerTest/1.0");
}

TEST_F(UrlMonikerTest, AnUnregisteredFilterIsNoLongerAsked) {
  RegisterFilter(u"text/xml");
  ASSERT_EQ(session_->UnregisterMimeFilter(filterFactory_, u"text/xml"), S_OK);
  // The filter is already gone, so the list is emptied to keep TearDown from removing it a second
  // time.
  types_.clear();
  Fetch("/xml?type=text/xml");
  EXPECT_FALSE(filterSeen_.started);
  EXPECT_EQ(platform::inet::MimeFilterFor(u"text/xml"), nullptr);
}

// Covers a nonzero reserved argument, a null output pointer, a null factory, an empty type and a
// null scheme. TearDown then confirms that none of the refused calls left a registration behind.
TEST_F(UrlMonikerTest, TheSessionRefusesWhatItCannotKeep) {
  IInternetSession* other = nullptr;
  EXPECT_EQ(CoInternetGetSession(1, &other, 0), E_INVALIDARG);
  EXPECT_EQ(CoInternetGetSession(0, nullptr, 0), E_POINTER);
  EXPECT_EQ(session_->RegisterMimeFilter(nullptr, kTestClsid, u"text/xml"), E_INVALIDARG);
  EXPECT_EQ(session_->RegisterMimeFilter(filterFactory_, kTestClsid, u""), E_INVALIDARG);
  EXPECT_EQ(session_->RegisterNameSpace(handlerFactory_, kTestClsid, nullptr, 0, nullptr, 0), E_INVALIDARG);
}

TEST_F(UrlMonikerTest, ErrorAnswersAndRedirectsReachTheReader) {
  server_.Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server_.Url("/xml?type=text/xml"));
  });
  const platform::inet::BoundAnswer moved = Fetch("/moved");
  // After a redirect the answer carries the address that finally delivered the body, not the one
  // asked for.
  EXPECT_EQ(moved.url, server_.WideUrl("/xml?type=text/xml"));
  EXPECT_EQ(moved.body, "<a>known</a>");
  EXPECT_EQ(Fetch("/missing").status, 404u);
}

TEST_F(UrlMonikerTest, AFailedRequestAndABodyPastTheCapAreErrorsOfTheFetch) {
  RegisterFilter(u"text/xml");
  platform::inet::BindRequest request;
  const std::string unused = "http://127.0.0.1:" + std::to_string(testsupport::UnusedPort()) + "/";
  request.url = std::u16string(unused.begin(), unused.end());
  request.maxBodyBytes = 1 << 20;
  const platform::inet::BoundAnswer refused = platform::inet::BindToUrl(request);
  EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  // A filter is chosen by the answer's Content-Type; without a connection there is no answer, so
  // none is started.
  EXPECT_FALSE(filterSeen_.started);
  server_.Get("/big", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(5000, 'b'), "text/xml");
  });
  request.url = server_.WideUrl("/big");
  // The body of 5000 bytes exceeds this cap of 4096, so the fetch has to stop partway.
  request.maxBodyBytes = 4096;
  const platform::inet::BoundAnswer big = platform::inet::BindToUrl(request);
  EXPECT_EQ(big.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Giving up on a body must still terminate a filter that was started.
  EXPECT_TRUE(filterSeen_.terminated);
}

// S_OK means on and S_FALSE means off. Both count as success, so the exact values are compared.
// The table belongs to the process: the test relies on the switch being off at the start and turns
// it off again for whatever runs later.
TEST(FeatureControlsTest, TheProcessTableKeepsEachSwitch) {
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_FEEDS, GET_FEATURE_FROM_PROCESS), S_FALSE);
  EXPECT_EQ(CoInternetSetFeatureEnabled(FEATURE_FEEDS, SET_FEATURE_ON_PROCESS, TRUE), S_OK);
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_FEEDS, GET_FEATURE_FROM_PROCESS), S_OK);
  // Turning one switch on must not affect another.
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_XMLHTTP, GET_FEATURE_FROM_PROCESS), S_FALSE);
  EXPECT_EQ(CoInternetSetFeatureEnabled(FEATURE_FEEDS, SET_FEATURE_ON_PROCESS, FALSE), S_OK);
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_FEEDS, GET_FEATURE_FROM_PROCESS), S_FALSE);
  // The count is not a feature itself, so it is refused as an index, as are the registry and
  // thread scopes below.
  EXPECT_EQ(CoInternetSetFeatureEnabled(FEATURE_ENTRY_COUNT, SET_FEATURE_ON_PROCESS, TRUE), E_INVALIDARG);
  EXPECT_EQ(CoInternetSetFeatureEnabled(FEATURE_FEEDS, SET_FEATURE_IN_REGISTRY, TRUE), E_INVALIDARG);
  EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_FEEDS, GET_FEATURE_FROM_THREAD), E_INVALIDARG);
}

// Each search or deletion reports its failure through the return value and the last error
// together, so the error is read straight after its call, before another call can replace it.
TEST(UrlCacheTest, TheEngineStoreIsEmpty) {
  INTERNET_CACHE_ENTRY_INFOW entry{};
  DWORD size = sizeof(entry);
  EXPECT_EQ(FindFirstUrlCacheEntryW(nullptr, &entry, &size), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
  EXPECT_FALSE(DeleteUrlCacheEntryW(u"http://127.0.0.1/"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  GROUPID group = 0;
  EXPECT_EQ(FindFirstUrlCacheGroup(0, CACHEGROUP_SEARCH_ALL, nullptr, 0, &group, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(FindCloseUrlCache(nullptr));
}

}  // namespace
