#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/SafeArray.h"
#include "platform/inet/InternetErrors.h"
#include "platform/msxml/XmlHttpRequestObject.h"
#include "platform/types/WideString.h"
#include "tests/platform/msxml/MsxmlFixture.h"
#include "tests/support/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

const std::string kNulBytes("a\0b\0\0c\xFF", 7);

class XmlHttpRequestTest : public MsxmlTest {
 protected:
  XmlHttpRequestTest() {
    server_.Get("/answer", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("X-Reply", "yes");
      response.set_content("seen " + request.get_header_value("X-Custom"), "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.body, "application/octet-stream");
    });
    server_.Get("/utf8.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Gr\xC3\xBC\xC3\x9F"
          "e</r>",
          "text/xml; charset=utf-8");
    });
    server_.Get("/latin1.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xFC\xDF"
          "e</r>",
          "text/xml; charset=ISO-8859-1");
    });
    server_.Get("/nul", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kNulBytes, "application/octet-stream");
    });
  }

  CComPtr<IXMLHTTPRequest> Opened(const char16_t* method, const std::string& path) {
    CComPtr<IXMLHTTPRequest> request = NewRequest();
    const CComBSTR url(server_.WideUrl(path));
    EXPECT_EQ(request->open(CComBSTR(method), url, CComVariant(false), CComVariant(), CComVariant()), S_OK);
    return request;
  }
  static CComPtr<IXMLHTTPRequest> NewRequest() {
    CComPtr<IXMLHTTPRequest> request;
    EXPECT_EQ(CreateXmlHttpRequest(IID_IXMLHTTPRequest, reinterpret_cast<void**>(&request)), S_OK);
    return request;
  }
  static std::string Bytes(const VARIANT& value) {
    EXPECT_EQ(value.vt, VT_ARRAY | VT_UI1);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);
    std::string bytes(static_cast<const char*>(data), value.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(value.parray);
    return bytes;
  }
  static CComVariant ByteVariant(const std::string& bytes) {
    CComVariant value;
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(value.parray, &data), S_OK);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    SafeArrayUnaccessData(value.parray);
    return value;
  }
  static std::u16string Str(const CComBSTR& text) { return std::u16string(BstrView(text.m_str)); }

  HttpTestServer server_;
};

TEST_F(XmlHttpRequestTest, GetSendsItsHeadersAndKeepsTheAnswer) {
  CComPtr<IXMLHTTPRequest> request = Opened(u"GET", "/answer");
  LONG state = 0;
  ASSERT_EQ(request->get_readyState(&state), S_OK);
  EXPECT_EQ(state, 1);
  ASSERT_EQ(request->setRequestHeader(CComBSTR(u"X-Custom"), CComBSTR(u"value 1")), S_OK);
  ASSERT_EQ(request->send(CComVariant()), S_OK);

  EXPECT_EQ(server_.LastRequest().method, "GET");
  EXPECT_EQ(server_.LastRequest().target, "/answer");
  EXPECT_EQ(server_.LastRequest().Header("X-Custom"), "value 1");
  ASSERT_EQ(request->get_readyState(&state), S_OK);
  EXPECT_EQ(state, 4);
  LONG status = 0;
  ASSERT_EQ(request->get_status(&status), S_OK);
  EXPECT_EQ(status, 200);
  CComBSTR text;
  ASSERT_EQ(request->get_statusText(&text.m_str), S_OK);
  EXPECT_EQ(Str(text), u"OK");
  CComBSTR body;
  ASSERT_EQ(request->get_responseText(&body.m_str), S_OK);
  EXPECT_EQ(Str(body), u"seen value 1");
  CComBSTR reply;
  ASSERT_EQ(request->getResponseHeader(CComBSTR(u"x-reply"), &reply.m_str), S_OK);
  EXPECT_EQ(Str(reply), u"yes");
  CComBSTR missing;
  EXPECT_EQ(request->getResponseHeader(CComBSTR(u"X-None"), &missing.m_str), S_FALSE);
  CComBSTR all;
  ASSERT_EQ(request->getAllResponseHeaders(&all.m_str), S_OK);
  EXPECT_NE(Str(all).find(u"X-Reply: yes\r\n"), std::u16string::npos);
  EXPECT_EQ(Str(all).find(u"HTTP/1.1"), std::u16string::npos);
}

TEST_F(XmlHttpRequestTest, PostedBodiesArriveByteForByte) {
  CComPtr<IXMLDOMDocument2> document = NewDocument();
  ASSERT_TRUE(LoadXml(document, u"<a>\u00E9</a>"));
  const CComVariant asDocument(static_cast<IDispatch*>(document.p));
  struct Row {
    const char* name;
    CComVariant body;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"text as UTF-8", CComVariant(u"Gr\u00FC\u00DFe \u20AC"),
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC"},
      {"bytes with NULs", ByteVariant(kNulBytes), kNulBytes},
      {"document as its xml", asDocument, "<a>\xC3\xA9</a>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CComPtr<IXMLHTTPRequest> request = Opened(u"POST", "/echo");
    ASSERT_EQ(request->send(row.body), S_OK);
    EXPECT_EQ(server_.LastRequest().method, "POST");
    // A document's xml may end in a line break.
    const std::string sent = server_.LastRequest().body;
    EXPECT_EQ(row.body.vt == VT_DISPATCH ? sent.substr(0, sent.find_last_not_of("\r\n") + 1) : sent, row.expected);
    CComVariant answer;
    ASSERT_EQ(request->get_responseBody(&answer), S_OK);
    EXPECT_EQ(Bytes(answer), server_.LastRequest().body);
  }
}

TEST_F(XmlHttpRequestTest, ResponseXmlAndTextFollowTheAnswersEncoding) {
  for (const char* path : {"/utf8.xml", "/latin1.xml"}) {
    SCOPED_TRACE(path);
    CComPtr<IXMLHTTPRequest> request = Opened(u"GET", path);
    ASSERT_EQ(request->send(CComVariant()), S_OK);
    CComPtr<IDispatch> dispatch;
    ASSERT_EQ(request->get_responseXML(&dispatch), S_OK);
    CComQIPtr<IXMLDOMDocument> document(dispatch.p);
    ASSERT_TRUE(document);
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(document->get_documentElement(&root), S_OK);
    ASSERT_TRUE(root);
    EXPECT_EQ(Text(root), u"Gr\u00FC\u00DFe");
    CComBSTR text;
    ASSERT_EQ(request->get_responseText(&text.m_str), S_OK);
    EXPECT_NE(Str(text).find(u"<r>Gr\u00FC\u00DFe</r>"), std::u16string::npos);
  }
}

TEST_F(XmlHttpRequestTest, ResponseBodyKeepsNuls) {
  CComPtr<IXMLHTTPRequest> request = Opened(u"GET", "/nul");
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  CComVariant body;
  ASSERT_EQ(request->get_responseBody(&body), S_OK);
  EXPECT_EQ(Bytes(body), kNulBytes);
}

TEST_F(XmlHttpRequestTest, MissingPageGivesItsStatus) {
  CComPtr<IXMLHTTPRequest> request = Opened(u"GET", "/nowhere");
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  LONG status = 0;
  ASSERT_EQ(request->get_status(&status), S_OK);
  EXPECT_EQ(status, 404);
}

TEST_F(XmlHttpRequestTest, HeaderLinesOfTheirOwnAreRefused) {
  const std::vector<std::pair<const char16_t*, const char16_t*>> rows = {
      {u"X-A\r\nX-B", u"1"}, {u"X-A", u"1\r\nX-B: 2"}, {u"X-A", u"1\n"}, {u"X-A\r", u"1"}, {u"", u"1"}};
  CComPtr<IXMLHTTPRequest> request = Opened(u"GET", "/answer");
  for (const auto& [name, value] : rows) {
    EXPECT_EQ(request->setRequestHeader(CComBSTR(name), CComBSTR(value)), E_INVALIDARG);
  }
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  EXPECT_FALSE(server_.LastRequest().HasHeader("X-A"));
  EXPECT_FALSE(server_.LastRequest().HasHeader("X-B"));
}

TEST_F(XmlHttpRequestTest, CallsOutOfOrderAndOtherSchemesFail) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  LONG status = 0;
  EXPECT_EQ(request->send(CComVariant()), E_UNEXPECTED);
  EXPECT_EQ(request->get_status(&status), E_UNEXPECTED);
  EXPECT_EQ(request->setRequestHeader(CComBSTR(u"X-A"), CComBSTR(u"1")), E_UNEXPECTED);
  EXPECT_EQ(
      request->open(CComBSTR(u"GET"), CComBSTR(u"ftp://127.0.0.1/x"), CComVariant(false), CComVariant(), CComVariant()),
      HRESULT_FROM_WIN32(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
  EXPECT_EQ(
      request->open(CComBSTR(u""), CComBSTR(u"http://127.0.0.1/"), CComVariant(false), CComVariant(), CComVariant()),
      E_INVALIDARG);
}

TEST_F(XmlHttpRequestTest, AnswersItsInterfacesOnly) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  CComQIPtr<IDispatch> dispatch(request.p);
  EXPECT_TRUE(dispatch);
  IXMLDOMDocument* document = nullptr;
  EXPECT_EQ(request->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&document)), E_NOINTERFACE);
  EXPECT_EQ(document, nullptr);
}

// Counts the calls of the state handler and the state each call saw.
class StateHandler final : public ComObject<StateHandler, Answers<IDispatch>, DispatchWithoutTypeInfo<IDispatch>> {
 public:
  explicit StateHandler(IXMLHTTPRequest* request) : m_request(request) {}
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    LONG state = 0;
    m_request->get_readyState(&state);
    states.push_back(state);
    return S_OK;
  }
  std::vector<LONG> states;

 private:
  IXMLHTTPRequest* m_request;
};

TEST_F(XmlHttpRequestTest, StateHandlerHearsEveryChange) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  StateHandler* handler = new StateHandler(request);
  ASSERT_EQ(request->put_onreadystatechange(handler), S_OK);
  const CComBSTR url(server_.WideUrl("/answer"));
  ASSERT_EQ(request->open(CComBSTR(u"GET"), url, CComVariant(false), CComVariant(), CComVariant()), S_OK);
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  EXPECT_EQ(handler->states, (std::vector<LONG>{1, 4}));
  ASSERT_EQ(request->put_onreadystatechange(nullptr), S_OK);
  handler->Release();
}

TEST_F(XmlHttpRequestTest, UserAndPasswordReachTheServer) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  const CComBSTR url(server_.WideUrl("/answer"));
  ASSERT_EQ(request->open(CComBSTR(u"GET"), url, CComVariant(false), CComVariant(u"user"), CComVariant(u"secret")),
            S_OK);
  ASSERT_EQ(request->send(CComVariant()), S_OK);
  EXPECT_EQ(server_.LastRequest().Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(XmlHttpRequestTest, RefusedConnectionFailsTheSendAndKeepsTheRequestOpen) {
  CComPtr<IXMLHTTPRequest> request = NewRequest();
  const CComBSTR url(u"http://127.0.0.1:" + Utf8ToUtf16(std::to_string(testsupport::UnusedPort())) + u"/");
  ASSERT_EQ(request->open(CComBSTR(u"GET"), url, CComVariant(false), CComVariant(), CComVariant()), S_OK);
  EXPECT_EQ(request->send(CComVariant()), HRESULT_FROM_WIN32(ERROR_INTERNET_CANNOT_CONNECT));
  LONG state = 0;
  ASSERT_EQ(request->get_readyState(&state), S_OK);
  EXPECT_EQ(state, 1);
}

}  // namespace
