// Shared pieces of the album tests: the request fixture of the transport tests, the text of a document, and an album
// service on 127.0.0.1 that answers each request kind from a table the test fills and keeps every request it saw.
#pragma once

#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumTransport.h"
#include "qsa/transport/HttpFileRequestTestSupport.h"

namespace albumtest {

using requesttest::Wide;

// The document's text with its line breaks as line feeds.
inline std::u16string DocumentXml(IXMLDOMDocument* document) {
  CComBSTR xml;
  EXPECT_EQ(document->get_xml(&xml), S_OK);
  std::u16string text(BstrView(xml));
  for (size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at)) text.erase(at, 1);
  return text;
}

// An answer document of the service: "<zem><response status=...>body</response></zem>".
inline std::string Answer(const std::string& status, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><zem><response status=\"" + status + "\">" + body +
         "</response></zem>";
}

// Answers each POST by the request id of its body: the answers queued for that id in order, the last one again when
// they run out; a request id without answers gets status 0 and no values.
class AlbumService {
 public:
  AlbumService() {
    m_server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Next(RequestId(request.body)), "text/xml; charset=utf-8");
    });
  }
  void Queue(int requestId, const std::string& answer) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_answers[requestId].push_back(answer);
  }
  // The bodies of the requests of one id, in arrival order.
  std::vector<std::string> Bodies(int requestId) const {
    std::vector<std::string> bodies;
    for (const testsupport::RecordedRequest& request : m_server.Requests()) {
      if (RequestId(request.body) == requestId) bodies.push_back(request.body);
    }
    return bodies;
  }
  std::vector<testsupport::RecordedRequest> Requests() const { return m_server.Requests(); }
  CString Url(const std::string& path) const { return Wide(m_server.Url(path)); }

  static int RequestId(const std::string& body) {
    std::smatch match;
    static const std::regex id("<request id=\"([0-9]+)\"");
    return std::regex_search(body, match, id) ? std::stoi(match[1]) : -1;
  }

 private:
  std::string Next(int requestId) {
    const std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string>& queued = m_answers[requestId];
    size_t& served = m_served[requestId];
    if (queued.empty()) return Answer("0", "");
    const std::string answer = queued[std::min(served, queued.size() - 1)];
    ++served;
    return answer;
  }

  testsupport::HttpTestServer m_server;
  // Guards the answers and their counters, which the server's threads read while the test queues more.
  std::mutex m_lock;
  std::map<int, std::vector<std::string>> m_answers;
  std::map<int, size_t> m_served;
};

// The request fixture with a transport pointed at a fresh album service.
class AlbumServiceTest : public requesttest::RequestTest {
 protected:
  AlbumServiceTest() { m_transport.SetSession(m_service.Url("/xml?lang=de"), u"4711"); }

  AlbumService m_service;
  CRkAlbumTransport m_transport;
};

}  // namespace albumtest
