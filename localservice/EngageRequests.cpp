/*
 * Reads engage and refresh requests as XML and answers them with small XML documents. Answer
 * parses the body into a record, adds fresh session and server ids, hands it to the session store
 * and returns addresses carrying the session id; Refresh takes a session id and counts the
 * request. The readers signal unusable input by throwing Refusal, which both methods turn into a
 * 400 answer with the exception's text.
 */
#include "localservice/EngageRequests.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>
#include <stdexcept>

#include "localservice/Credentials.h"
#include "localservice/XmlRequest.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

// A request the service refuses, with the text its answer gives.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Nodes belong to their document, so node pointers are valid only while the owning unique_ptr
// lives; the records hold copied strings instead.
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// The first album id the service gives; later albums count on from it.
constexpr int kFirstAlbumId = 7001;

std::string Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Without this return, blank text would reach substr with npos and throw. For ab with one space
  // on each side, first is 1 and the length is 2 - 1 + 1 = 2.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Looks at direct child elements only, in document order. A null parent gives an empty list, so
// lookups can be chained through missing elements and end in an empty string.
std::vector<const xmlNode*> Children(const xmlNode* parent, std::string_view name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && Chars(child->name) == name) found.push_back(child);
  }
  return found;
}

const xmlNode* Child(const xmlNode* parent, std::string_view name) {
  const auto found = Children(parent, name);
  return found.empty() ? nullptr : found.front();
}

std::string Attribute(const xmlNode* element, const char* name) {
  if (!element) return {};
  const std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlGetProp(element, BAD_CAST name), xmlFree);
  return Trimmed(Chars(value.get()));
}

std::string Text(const xmlNode* element) {
  if (!element) return {};
  const std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(element), xmlFree);
  return Trimmed(Chars(text.get()));
}

// -1 stands for a size that is absent, negative, too large for int64_t or followed by other text:
// 120 gives 120, but 120kb stops at the k and gives -1.
int64_t Size(const std::string& text) {
  int64_t size = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc() && end == text.data() + text.size() && size >= 0 ? size : -1;
}

// One file lacking a name or type refuses the whole request, while an unreadable size is kept as
// -1 and an album without files is accepted.
EngagedAlbum ReadAlbum(const xmlNode* element, int serviceId) {
  EngagedAlbum album{Attribute(element, "name"), Attribute(element, "id"), std::to_string(serviceId), {}};
  if (album.name.empty()) throw Refusal("an album without a name");
  for (const xmlNode* file : Children(element, "file")) {
    EngagedFile engaged{Attribute(file, "name"), Attribute(file, "type"), Size(Text(Child(file, "size")))};
    if (engaged.name.empty() || engaged.type.empty()) throw Refusal("a file without a name or type");
    album.files.push_back(engaged);
  }
  return album;
}

std::unique_ptr<xmlDoc, DocumentFree> ReadDocument(std::string_view body) {
  if (body.empty() || body.size() > kMaxRequestBytes) throw Refusal("the request is empty or too large");
  std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), "engage.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) throw Refusal("the request is no XML document");
  // Any DOCTYPE gives the document an internal subset, so it is refused even when it declares no
  // entities.
  if (document->intSubset) throw Refusal("the request declares a document type");
  return document;
}

EngageRecord ReadEngageRequest(std::string_view body) {
  const auto document = ReadDocument(body);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  const xmlNode* request = root && Chars(root->name) == "zem" ? Child(root, "request") : nullptr;
  if (Attribute(Child(request, "action"), "value") != "qsa") throw Refusal("the request is no engage request");
  const xmlNode* client = Child(request, "clientinfo");
  EngageRecord record;
  record.clientId = Attribute(Child(client, "clientid"), "value");
  if (record.clientId.empty()) throw Refusal("the engage request names no client id");
  record.productId = Attribute(Child(client, "version"), "prodid");
  record.requestBody = std::string(body);
  // Ids restart for each request: two albums get 7001 and 7002, so an id identifies an album only
  // within its session.
  int serviceId = kFirstAlbumId;
  for (const xmlNode* album : Children(request, "album")) record.albums.push_back(ReadAlbum(album, serviceId++));
  return record;
}

// False means readable XML with another action, while unreadable XML throws Refusal; Refresh has
// to handle both.
bool IsRefreshRequest(std::string_view body) {
  const auto document = ReadDocument(body);
  const xmlNode* root = xmlDocGetRootElement(document.get());
  const xmlNode* request = root && Chars(root->name) == "zem" ? Child(root, "request") : nullptr;
  return Attribute(Child(request, "action"), "value") == "refresh";
}

}  // namespace

std::string SessionUrl(const std::string& baseUrl, const std::string& sessionId, std::string_view what) {
  return baseUrl + "/album/" + sessionId + std::string(what);
}

std::string StatusDocument(int status, std::string_view error) {
  XmlWriter document;
  document.Open("zem").Open("response", {{"status", std::to_string(status)}});
  if (status != 0) document.Element("error", error);
  return document.Finish();
}

std::string EngageRequests::StartDocument(const std::string& baseUrl) {
  XmlWriter document;
  document.Open("zem").Open("redirect", {{"url", baseUrl + kEngagePath}});
  return document.Finish();
}

HttpAnswer EngageRequests::Answer(std::string_view body, const std::string& baseUrl) {
  EngageRecord record;
  try {
    record = ReadEngageRequest(body);
  } catch (const Refusal& refusal) {
    return {400, StatusDocument(1, refusal.what())};
  }
  // Checked after parsing, so a bad body still gets 400, and before Add, so a refused request
  // leaves no session.
  if (m_road.fault == RoadFault::kEngageRefused) {
    return {200, StatusDocument(1, "the album service takes no albums now")};
  }
  record.sessionId = RandomToken();
  record.serverId = RandomToken();
  m_sessions.Add(record);
  XmlWriter answer;
  answer.Open("zem").Open("response", {{"status", "0"}});
  // The two Close calls leave serverid and then serverinfo, so the elements that follow become
  // siblings under response.
  answer.Open("serverinfo").Open("serverid", {{"value", record.serverId}}).Close().Close();
  if (m_road.thumbnailWidth > 0 && m_road.thumbnailHeight > 0) {
    answer.Open("thumbnail", {{"maxwidth", std::to_string(m_road.thumbnailWidth)},
                              {"maxheight", std::to_string(m_road.thumbnailHeight)}})
        .Close();
  }
  answer.Open("url", {{"value", SessionUrl(baseUrl, record.sessionId, "/albums?token=#")}}).Close();
  answer.Open("refresh_url", {{"value", SessionUrl(baseUrl, record.sessionId, "/refresh")}}).Close();
  return {200, answer.Finish()};
}

HttpAnswer EngageRequests::Refresh(const std::string& sessionId, std::string_view body) {
  try {
    // The body is judged before the session, so a bad body for an unknown session gives 400 and
    // counts nothing.
    if (!IsRefreshRequest(body)) return {400, StatusDocument(1, "the request is no refresh request")};
  } catch (const Refusal& refusal) {
    return {400, StatusDocument(1, refusal.what())};
  }
  if (!m_sessions.AddRefresh(sessionId)) return {404, StatusDocument(2, "unknown album session")};
  return {200, StatusDocument(0)};
}

}  // namespace localservice
