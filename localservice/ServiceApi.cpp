/*
 * Answers the XML requests a client makes to find the service's addresses and to obtain a login
 * key. RedirectDocument names the address to post to, and Answer parses the posted body with
 * libxml2 and picks the operation by the request's `id`. Failures come back as a document with
 * status 1 and an error number, built by Error; Directory builds the address list.
 */
#include "localservice/ServiceApi.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "localservice/Credentials.h"
#include "localservice/XmlRequest.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Turns libxml2's null for a missing value into an empty string, so the callers compare text
// without null checks.
std::string Chars(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Accepts a null parent and then finds nothing. Text and comment nodes between the elements are
// passed over.
const xmlNode* ChildElement(const xmlNode* parent, std::string_view name) {
  for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && Chars(child->name) == name) return child;
  }
  return nullptr;
}

std::string ChildText(const xmlNode* parent, std::string_view name) {
  const xmlNode* child = ChildElement(parent, name);
  if (!child) return {};
  // xmlNodeGetContent returns a fresh copy that the caller must release with xmlFree, so the
  // pointer owns it until the string is made.
  const std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(child), xmlFree);
  return Chars(text.get());
}

std::string Error(int id, std::string_view text) {
  XmlWriter answer;
  answer.Open("extservices").Open("response", {{"status", "1"}}).Element("error", text, {{"id", std::to_string(id)}});
  return answer.Finish();
}

std::string Directory(const std::string& alias, const std::string& base) {
  const std::string page = base + "/pages/" + alias;
  XmlWriter answer;
  answer.Open("extservices").Open("response", {{"status", "0"}});
  answer.Element("window_title", "Local " + alias);
  answer.Open("html");
  answer.Element("register", page + "/register").Element("password_reminder", page + "/password");
  answer.Element("portal", page + "/portal").Element("direct_jump", page + "/jump?key=(#LOGINKEY#)");
  answer.Element("photobook", page + "/photobook");
  answer.Element("myspace_upload_register", page + "/social", {{"width", "640"}, {"height", "480"}});
  // Close ends `html`, which makes `xml` its sibling inside `response`.
  answer.Close().Open("xml").Element("xmlapi", base + "/xml").Element("retail", base + "/xml");
  return answer.Finish();
}

}  // namespace

std::string ServiceApi::RedirectDocument(const std::string& baseUrl) {
  XmlWriter document;
  document.Open("service_api").Open("redirect", {{"url", baseUrl + kRequestPath}});
  return document.Finish();
}

std::string ServiceApi::Answer(std::string_view body, const std::string& baseUrl) {
  // The size is bounded before parsing, which also comes before the cast to int that xmlReadMemory
  // needs.
  if (body.empty() || body.size() > kMaxRequestBytes) return Error(1, "unreadable request");
  const std::unique_ptr<xmlDoc, DocumentFree> document(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), "extservices.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  // The requests name an outside DTD and declare nothing themselves.
  if (!document || (document->intSubset && document->intSubset->children)) return Error(1, "unreadable request");
  const xmlNode* root = xmlDocGetRootElement(document.get());
  // With another root, or no `request` in it, the operation stays empty and the body ends as error
  // 2, the same as an operation that isn't known.
  const xmlNode* request = root && Chars(root->name) == "extservices" ? ChildElement(root, "request") : nullptr;
  const std::unique_ptr<xmlChar, decltype(xmlFree)> id(request ? xmlGetProp(request, BAD_CAST "id") : nullptr, xmlFree);
  const std::string operation = Chars(id.get());
  if (operation == "get_service_urls") {
    const std::string alias = ChildText(request, "service_alias");
    // The alias becomes part of every page address, so only lower-case letters are accepted:
    // "album" passes, "album2" and "Album" give error 3.
    if (alias.empty() || alias.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
      return Error(3, "unknown service");
    }
    return Directory(alias, baseUrl);
  }
  if (operation != "create_login_key") return Error(2, "unknown request");
  const std::string password = ChildText(request, "password");
  // The password must start with "$1$", followed by Base64 text. Without that prefix nothing is
  // decoded.
  const std::optional<std::string> decoded =
      password.starts_with("$1$") ? DecodeBase64(std::string_view(password).substr(3)) : std::nullopt;
  // The decoded bytes are converted from Windows-1252 to UTF-8 before the store compares them. A
  // password that can't be decoded skips the store and gets the same error 4 as a wrong login.
  if (!decoded || !m_store.CheckLogin(ChildText(request, "username"), Cp1252ToUtf8(*decoded))) {
    return Error(4, "wrong user name or password");
  }
  XmlWriter answer;
  answer.Open("extservices").Open("response", {{"status", "0"}}).Element("loginkey", RandomToken());
  return answer.Finish();
}

}  // namespace localservice
