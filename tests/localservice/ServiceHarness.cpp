/*
 * Runs an AlbumService over a scratch folder and talks to it as a client would, over HTTP. Harness
 * sets up the account and starts the service; Login, Call and Upload build request documents and
 * send them through Post or directly through Client. The bodies come back as Answer objects, which
 * keep the raw text and parse it anew for each XPath query.
 */
#include "localservice/ServiceHarness.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <stdlib.h>

#include "localservice/Credentials.h"

namespace localservice::testing {

ScratchFolder::ScratchFolder() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
  // pattern holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "localservice-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports failures here instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

Answer::Answer(const std::string& body) : m_body(body) {}

namespace {

template <typename Visit>
void Select(const std::string& body, const std::string& xpath, Visit visit) {
  // Malformed XML gives a null document. The visitor is then not called and the caller keeps its
  // start value: an empty text or a count of 0.
  xmlDoc* document = xmlReadMemory(body.data(), static_cast<int>(body.size()), "answer.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!document) return;
  xmlXPathContext* context = xmlXPathNewContext(document);
  xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
  // The nodes belong to the document freed below, so a visitor has to copy what it needs. An XPath
  // that yields a number or string has no node set and is skipped.
  if (result && result->nodesetval) visit(result->nodesetval);
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  xmlFreeDoc(document);
}

}  // namespace

std::string Answer::Text(const std::string& xpath) const {
  std::string text;
  Select(m_body, xpath, [&](xmlNodeSet* nodes) {
    if (nodes->nodeNr == 0) return;
    // xmlNodeGetContent returns an allocated copy that has to be released with xmlFree.
    xmlChar* content = xmlNodeGetContent(nodes->nodeTab[0]);
    text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
  });
  const auto first = text.find_first_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int Answer::Count(const std::string& xpath) const {
  int count = 0;
  Select(m_body, xpath, [&](xmlNodeSet* nodes) { count = nodes->nodeNr; });
  return count;
}

int Answer::Error() const {
  if (Status() == 0 && Count("/zem/response") == 1) return 0;
  // The leading 0 keeps std::stoi from throwing on an empty text. Parsing is decimal, so "010005"
  // is still 10005.
  return std::stoi("0" + Text("/zem/response/error/@id"));
}

std::string RequestDocument(int id, const std::string& version, const std::string& content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE zem SYSTEM \"area/request.dtd\">\n<zem>\n\t<request id=\"" +
         std::to_string(id) + "\" version=\"" + version + "\">" + content + "</request>\n</zem>";
}

std::string LoginContent(const std::string& login, const std::string& password) {
  return "<mandant>orvek</mandant><login_name>" + login + "</login_name><password>" + EncodeBase64(password) +
         "</password><client_type>retail</client_type><retail_id>0</retail_id><remote_addr>127.0.0.1</remote_addr>";
}

std::string PathOf(const std::string& url) {
  const auto host = url.find("//");
  return url.substr(url.find('/', host == std::string::npos ? 0 : host + 2));
}

Harness::Harness() {
  ServiceOptions options;
  options.dataFolder = data.Path();
  // The options hold a pointer to the harness's clock, so a test that advances it moves the
  // service's time too.
  options.clock = &clock;
  service = std::make_unique<AlbumService>(options);
  // The account is recorded before Start, so the first request already finds it.
  service->Store().SetUser(kLogin, kPassword, kSpace, kTraffic);
  service->Start();
}

// Ends the service while its clock and data folder still exist; both are destroyed after this
// body.
Harness::~Harness() { service.reset(); }

httplib::Client Harness::Client() const { return httplib::Client("127.0.0.1", service->Port()); }

Answer Harness::Post(const std::string& document, const std::string& session) const {
  const auto result = Client().Post(session.empty() ? "/xml" : "/xml;" + session, document, "text/xml");
  if (!result) return Answer("");
  // Refused requests also come with HTTP status 200; the error is inside the document.
  EXPECT_EQ(result->status, 200);
  return Answer(result->body);
}

Answer Harness::Call(int id, const std::string& version, const std::string& content,
                     const std::string& session) const {
  return Post(RequestDocument(id, version, content), session);
}

std::string Harness::Login(const std::string& login, const std::string& password) const {
  const Answer answer = Call(1000, "1.1", LoginContent(login, password), "");
  EXPECT_EQ(answer.Error(), 0) << answer.Body();
  return answer.Text("/zem/response/session_id");
}

std::string Harness::Upload(const std::string& session, const std::string& name, const std::string& type,
                            const std::string& bytes) const {
  // Uploading takes two steps: request 4600 announces name, type and size, and its answer names
  // the address that receives the bytes.
  const Answer prepared = Call(4600, "1.0",
                               "<upload><name>" + name + "</name><description>d</description><media_type>" + type +
                                   "</media_type><filename>" + name + "</filename><filesize>" +
                                   std::to_string(bytes.size()) + "</filesize></upload>",
                               session);
  const std::string url = prepared.Text("/zem/response/upload/url");
  // A refused announcement has no address; its own body is returned so the caller can read the
  // error.
  if (url.empty()) return prepared.Body();
  const httplib::MultipartFormDataItems items = {{"userfile", bytes, name, "application/octet-stream"}};
  const auto result = Client().Post(PathOf(url).c_str(), items);
  return result ? result->body : std::string();
}

int64_t Harness::AddMedia(const std::string& session, const std::string& name, const std::string& type,
                          const std::string& bytes) const {
  // An answer without a media root element gives an empty text, which the leading 0 turns into id
  // 0.
  return std::stoll("0" + Answer(Upload(session, name, type, bytes)).Text("/media"));
}

}  // namespace localservice::testing
