#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/InternetErrors.h"
#include "platform/msxml/XmlHttpRequestObject.h"
#include "platform/types/WideString.h"
#include "tests/platform/msxml/MsxmlFixture.h"
#include "tests/support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

// A one-way handshake between threads: Wait returns once Open was called.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_open = true;
    }
    m_changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [this] { return m_open; });
  }

 private:
  // Guards m_open, which the server's handler threads wait on while the test opens it.
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
};

// The SHA-256 digest of bytes in lower-case hex.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

// Counts the calls of the state handler and the state each call saw.
class StateHandler final : public ComObject<StateHandler, Answers<IDispatch>, DispatchWithoutTypeInfo<IDispatch>> {
 public:
  explicit StateHandler(IXMLHTTPRequest* request) : m_request(request) {}
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    EXPECT_EQ(std::this_thread::get_id(), m_owner);
    LONG state = 0;
    m_request->get_readyState(&state);
    states.push_back(state);
    return S_OK;
  }
  std::vector<LONG> states;

 private:
  IXMLHTTPRequest* m_request;
  const std::thread::id m_owner = std::this_thread::get_id();
};

class XmlHttpRequestAsyncTest : public MsxmlTest {
 protected:
  XmlHttpRequestAsyncTest() {
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
      entered_.Open();
      release_.Wait();
      response.set_content("<done/>", "text/xml");
    });
    server_.Post("/digest", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Type", request.get_header_value("Content-Type"));
      response.set_content(std::to_string(request.body.size()) + " " + Sha256(request.body), "text/plain");
    });
  }
  // The held handler must end before the server waits for its threads.
  ~XmlHttpRequestAsyncTest() override { release_.Open(); }

  static CComPtr<IXMLHTTPRequest> NewRequest() {
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(CreateXmlHttpRequest(IID_IXMLHTTPRequest, reinterpret_cast<void**>(&request)), S_OK);
    return request;
  }
  static void OpenAsync(IXMLHTTPRequest* request, const char16_t* method, const std::u16string& url) {
    ASSERT_EQ(request->open(CComBSTR(method), CComBSTR(url), CComVariant(true), CComVariant(), CComVariant()), S_OK);
  }
  static LONG State(IXMLHTTPRequest* request) {
    LONG state = -1;
    EXPECT_EQ(request->get_readyState(&state), S_OK);
    return state;
  }
  // Polls readyState as the component's steps do, until the exchange is done; false after ten seconds.
  static bool AwaitDone(IXMLHTTPRequest* request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (State(request) != 4) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  static std::u16string Text(IXMLHTTPRequest* request) {
    CComBSTR text;
    EXPECT_EQ(request->get_responseText(&text.m_str), S_OK);
    return std::u16string(BstrView(text.m_str));
  }
  static CComPtr<IStream> StreamOf(const std::string& bytes) {
    CComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    return stream;
  }

  Gate entered_;
  Gate release_;
  HttpTestServer server_;
};

TEST_F(XmlHttpRequestAsyncTest, GetReturnsAtOnceAndCompletesOnTheWorker) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  StateHandler* handler = new StateHandler(request);
  ASSERT_EQ(request->put_onreadystatechange(handler), S_OK);
  OpenAsync(request, u"GET", server_.WideUrl("/held"));
  EXPECT_EQ(State(request), 1);
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  entered_.Wait();

  EXPECT_EQ(State(request), 2);
  LONG status = 0;
  EXPECT_EQ(request->get_status(&status), E_PENDING);
  CComBSTR text;
  EXPECT_EQ(request->get_responseText(&text.m_str), E_PENDING);
  CComBSTR header;
  EXPECT_EQ(request->getResponseHeader(CComBSTR(u"Content-Type"), &header.m_str), E_PENDING);
  EXPECT_EQ(request->send(CComVariant()), E_UNEXPECTED);
  EXPECT_EQ(request->setRequestHeader(CComBSTR(u"X-A"), CComBSTR(u"1")), E_UNEXPECTED);

  release_.Open();
  ASSERT_TRUE(AwaitDone(request));
  ASSERT_EQ(request->get_status(&status), S_OK);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Text(request), u"<done/>");
  ASSERT_EQ(request->getResponseHeader(CComBSTR(u"Content-Type"), &header.m_str), S_OK);
  EXPECT_EQ(std::u16string(BstrView(header.m_str)), u"text/xml");
  CComPtr<IDispatch> xml;
  ASSERT_EQ(request->get_responseXML(&xml), S_OK);
  EXPECT_TRUE(xml);
  // The handler heard each state once, on this thread, in order; a state the worker passed between two polls
  // may be left out.
  ASSERT_GE(handler->states.size(), 3u);
  EXPECT_EQ(handler->states.front(), 1);
  EXPECT_EQ(handler->states[1], 2);
  EXPECT_EQ(handler->states.back(), 4);
  EXPECT_TRUE(std::is_sorted(handler->states.begin(), handler->states.end()));
  ASSERT_EQ(request->put_onreadystatechange(nullptr), S_OK);
  handler->Release();
}

TEST_F(XmlHttpRequestAsyncTest, StreamBodiesArriveWholeFromTheirPosition) {
  std::string bytes(10u * 1024u * 1024u, '\0');
  std::mt19937 random(17);
  for (char& byte : bytes) byte = static_cast<char>(random());
  struct Row {
    const char* name;
    bool async;
    LONGLONG position;
  };
  for (const Row& row : {Row{"asynchronous from the start", true, 0}, Row{"synchronous from the middle", false, 4096}}) {
    SCOPED_TRACE(row.name);
    CComPtr<IStream> stream = StreamOf(bytes);
    LARGE_INTEGER at{};
    at.QuadPart = row.position;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    CComPtr<IXMLHTTPRequest> request = NewRequest();
    ASSERT_EQ(request->open(CComBSTR(u"POST"), CComBSTR(server_.WideUrl("/digest")), CComVariant(row.async),
                            CComVariant(), CComVariant()),
              S_OK);
    ASSERT_EQ(request->setRequestHeader(CComBSTR(u"Content-Type"), CComBSTR(u"application/x-media")), S_OK);
    ASSERT_EQ(request->send(CComVariant(static_cast<IUnknown*>(stream.p))), S_OK);
    ASSERT_TRUE(AwaitDone(request));
    const std::string sent = bytes.substr(static_cast<size_t>(row.position));
    EXPECT_EQ(Utf16ToUtf8(Text(request)), std::to_string(sent.size()) + " " + Sha256(sent));
    CComBSTR type;
    ASSERT_EQ(request->getResponseHeader(CComBSTR(u"X-Type"), &type.m_str), S_OK);
    EXPECT_EQ(std::u16string(BstrView(type.m_str)), u"application/x-media");
  }
}

TEST_F(XmlHttpRequestAsyncTest, UnreachableServerFailsAtTheLastState) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  OpenAsync(request, u"GET", u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(testsupport::UnusedPort())) + u"/");
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  ASSERT_TRUE(AwaitDone(request));
  const HRESULT refused = HRESULT_FROM_WIN32(ERROR_INTERNET_CANNOT_CONNECT);
  LONG status = 0;
  EXPECT_EQ(request->get_status(&status), refused);
  CComBSTR text;
  EXPECT_EQ(request->get_responseText(&text.m_str), refused);
  CComVariant body;
  EXPECT_EQ(request->get_responseBody(&body), refused);
  // The object can be opened again after a failed exchange.
  OpenAsync(request, u"POST", server_.WideUrl("/digest"));
  ASSERT_EQ(request->send(CComVariant(u"x")), S_OK);
  ASSERT_TRUE(AwaitDone(request));
  ASSERT_EQ(request->get_status(&status), S_OK);
  EXPECT_EQ(status, 200);
}

TEST_F(XmlHttpRequestAsyncTest, AbortStopsARunningExchangeAndTellsNoOne) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  StateHandler* handler = new StateHandler(request);
  ASSERT_EQ(request->put_onreadystatechange(handler), S_OK);
  OpenAsync(request, u"GET", server_.WideUrl("/held"));
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  entered_.Wait();
  const std::vector<LONG> heard = handler->states;

  ASSERT_EQ(request->abort(), S_OK);
  EXPECT_EQ(State(request), 0);
  LONG status = 0;
  EXPECT_EQ(request->get_status(&status), E_UNEXPECTED);
  release_.Open();
  EXPECT_EQ(handler->states, heard);
  EXPECT_EQ(request->send(CComVariant()), E_UNEXPECTED);
  ASSERT_EQ(request->put_onreadystatechange(nullptr), S_OK);
  handler->Release();
}

TEST_F(XmlHttpRequestAsyncTest, LastReleaseDuringAnExchangeStopsIt) {
  IXMLHTTPRequest* request = nullptr;
  ASSERT_EQ(CreateXmlHttpRequest(IID_IXMLHTTPRequest, reinterpret_cast<void**>(&request)), S_OK);
  OpenAsync(request, u"GET", server_.WideUrl("/held"));
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  entered_.Wait();
  EXPECT_EQ(request->Release(), 0u);
  release_.Open();
  EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(XmlHttpRequestAsyncTest, ReopeningDuringAnExchangeStartsAfresh) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  OpenAsync(request, u"GET", server_.WideUrl("/held"));
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  entered_.Wait();
  OpenAsync(request, u"POST", server_.WideUrl("/digest"));
  EXPECT_EQ(State(request), 1);
  ASSERT_EQ(request->send(CComVariant(u"abc")), S_OK);
  ASSERT_TRUE(AwaitDone(request));
  EXPECT_EQ(Utf16ToUtf8(Text(request)), "3 " + Sha256("abc"));
}

}  // namespace
