// The request kinds of the session and the account: log-in, service list, log-out, keep-alive, limits, website,
// user details and the album export code.
#include <cctype>

#include "localservice/Credentials.h"
#include "localservice/RequestKinds.h"
#include "localservice/ServiceFault.h"

namespace localservice {
namespace {

constexpr size_t kMaxLoginChars = 128;
// Bounds the Base64 text before it is decoded, so a password can be at most 3072 bytes (4096 / 4 *
// 3).
constexpr size_t kMaxPasswordText = 4096;

// Accepts 1 to 64 letters, digits, underscores, hyphens or dots.
bool IsToken(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char from
    // 0x80 up can have.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The id is that of the calling user, so a handler that uses this needs a call with a user behind
// it; Login must not.
std::string WebsiteUrl(const RequestCall& call) {
  return call.service.baseUrl + "/website/" + std::to_string(call.userId);
}

// The checks run in a fixed order and the first that fails decides the fault. A missing,
// oversized, undecodable or empty password gives the same kLoginFailed as a rejected login, and a
// session is opened only once everything has passed.
void Login(const RequestCall& call, XmlWriter& response) {
  const std::string* mandant = call.request.ChildText("mandant");
  if (!mandant || !IsToken(*mandant)) throw ServiceFault(kWrongMandant);
  const std::string* retailId = call.request.ChildText("retail_id");
  if (!retailId || retailId->empty()) throw ServiceFault(kRetailIdRequired);
  if (retailId->find_first_not_of("0123456789") != std::string::npos) throw ServiceFault(kWrongRetailId);
  if (RequiredText(call.request, "client_type", 32) != "retail") throw ServiceFault(kParameterError);
  const std::string login = RequiredText(call.request, "login_name", kMaxLoginChars);
  const std::string* encoded = call.request.ChildText("password");
  if (!encoded || encoded->size() > kMaxPasswordText) throw ServiceFault(kLoginFailed);
  const auto password = DecodeBase64(*encoded);
  if (!password || password->empty()) throw ServiceFault(kLoginFailed);
  // The client's password bytes are in code page 1252; they are converted so that the store
  // compares UTF-8.
  const auto userId = call.service.store.CheckLogin(login, Cp1252ToUtf8(*password));
  if (!userId) throw ServiceFault(kLoginFailed);
  response.Element("session_id", call.service.sessions.Open(*userId));
}

void ServiceList(const RequestCall& call, XmlWriter& response) {
  response.Open("services");
  response.Open("service", {{"name", "smhu"}}).Element("url", call.service.baseUrl).Close();
  response.Open("service", {{"name", "website"}}).Element("url", WebsiteUrl(call)).Close();
  response.Close();
}

void Logout(const RequestCall& call, XmlWriter&) { call.service.sessions.Close(call.sessionId); }

void RefreshSession(const RequestCall&, XmlWriter&) {}

// The used space is asked from the store separately, while both maxima and the used traffic come
// from the user record.
void UsedLimits(const RequestCall& call, XmlWriter& response) {
  const UserRecord user = call.service.store.User(call.userId);
  response.Open("limit");
  response.Open("space").Element("max", std::to_string(user.spaceMax));
  response.Element("used", std::to_string(call.service.store.SpaceUsed(call.userId))).Close();
  response.Open("traffic").Element("max", std::to_string(user.trafficMax));
  response.Element("used", std::to_string(user.trafficUsed)).Close();
  response.Close();
}

// HTML in plain ASCII: the client reads the decoded code in its 8-bit code page.
std::string AsciiHtml(const std::string& text) {
  std::string html;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. For C3 A9 the lead gives 3, and (3 << 6) | 0x29 is 233, written as "&#233;".
    char32_t code = length == 1 ? byte : byte & (0x3F >> (length - 1));
    // The bound keeps a sequence cut off at the end of the text from reading past it; the input is
    // expected to be UTF-8, as continuation bytes are not checked.
    for (int k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += static_cast<size_t>(length);
    // Markup characters take the numeric form too, so "<" becomes "&#60;" and a name cannot open a
    // tag inside the link.
    if (code < 0x80 && code != '<' && code != '>' && code != '&' && code != '"') {
      html += static_cast<char>(code);
    } else {
      html += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
    }
  }
  return html;
}

void HtmlExportCode(const RequestCall& call, XmlWriter& response) {
  // Called only for its check; the partner's value does not affect the code.
  RequiredText(call.request, "partner", 64);
  const AlbumRecord album = call.service.store.Album(call.userId, ChildId(call.request, "album"));
  // For user 7 and album 12 the link ends in "/website/7#album-12".
  const std::string html = "<a href=\"" + WebsiteUrl(call) + "#album-" + std::to_string(album.id) + "\">" +
                           AsciiHtml(album.name) + "</a>";
  response.Element("html_code", EncodeBase64(html));
}

void Website(const RequestCall& call, XmlWriter& response) {
  const UserRecord user = call.service.store.User(call.userId);
  response.Open("website").Element("type", user.websiteType).Element("url", WebsiteUrl(call)).Close();
}

void UserDetail(const RequestCall& call, XmlWriter& response) {
  const UserRecord user = call.service.store.User(call.userId);
  response.Open("user").Element("login_name", user.login).Element("website", WebsiteUrl(call)).Close();
}

}  // namespace

// Appends to the kinds already in the list. The flag is false for Login alone, which creates the
// session; apart from RefreshSession, the other handlers read the call's user or session id.
void AddAccountKinds(std::vector<RequestKind>& kinds) {
  kinds.insert(kinds.end(), {
                                {1000, "1.1", false, Login},
                                {200, "1.0", true, ServiceList},
                                {1001, "1.0", true, Logout},
                                {1002, "1.0", true, RefreshSession},
                                {6001, "1.0", true, UsedLimits},
                                {8532, "1.0", true, HtmlExportCode},
                                {8713, "1.0", true, Website},
                                {9500, "1.0", true, UserDetail},
                            });
}

}  // namespace localservice
