/*
 * Builds small HTML pages from what the store holds and writes them into the HTTP response. The
 * manager page turns a session id into an account and lists media types and counts as well; the
 * website page reads the account id from its text and lists names alone. Both share one list
 * helper and one page frame, which escapes the title but takes the body as finished markup, so
 * stored text must be escaped before it gets there.
 */
#include "localservice/ServicePages.h"

#include <charconv>

#include "localservice/ServiceFault.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlWriter::Escaped(title) +
         "</title></head>\n<body>\n<h1>" + XmlWriter::Escaped(title) + "</h1>\n" + body + "</body></html>\n";
}

void ErrorPage(httplib::Response& response, int status, int errorId) {
  response.status = status;
  response.set_content(Page(ErrorText(errorId), "<p id=\"error\">" + std::to_string(errorId) + "</p>\n"),
                       "text/html; charset=UTF-8");
}

}  // namespace

ServicePages::ServicePages(AlbumStore& store, SessionTable& sessions) : m_store(store), m_sessions(sessions) {}

// Asks the store for albums once per folder and, with descriptions, for the media of each album
// just to count them, so the queries grow with the number of albums.
std::string ServicePages::AlbumList(int64_t userId, bool withDescriptions) {
  std::string body;
  for (const FolderRecord& folder : m_store.Folders(userId)) {
    body += "<h2 id=\"folder-" + std::to_string(folder.id) + "\">" + XmlWriter::Escaped(folder.name) + "</h2>\n<ul>\n";
    for (const AlbumRecord& album : m_store.Albums(userId, folder.id)) {
      body += "<li id=\"album-" + std::to_string(album.id) + "\">" + XmlWriter::Escaped(album.name);
      if (withDescriptions) {
        body += " (" + XmlWriter::Escaped(album.mediaType) + ", " +
                std::to_string(m_store.AlbumMedia(userId, album.id).size()) + ")";
      }
      body += "</li>\n";
    }
    body += "</ul>\n";
  }
  return body;
}

void ServicePages::AlbumManager(const std::string& sessionId, httplib::Response& response) {
  // Touch also restarts the idle time, so opening the page keeps the session alive.
  const auto userId = sessionId.empty() ? std::nullopt : m_sessions.Touch(sessionId);
  if (!userId) return ErrorPage(response, 403, kAuthenticationRequired);
  const UserRecord user = m_store.User(*userId);
  std::string body = "<p id=\"archive\">" + std::to_string(m_store.ArchiveCount(*userId)) + "</p>\n";
  response.set_content(Page(user.login, body + AlbumList(*userId, true)), "text/html; charset=UTF-8");
}

void ServicePages::Website(const std::string& userIdText, httplib::Response& response) {
  int64_t userId = 0;
  const auto [end, error] = std::from_chars(userIdText.data(), userIdText.data() + userIdText.size(), userId);
  // from_chars stops at the first character that does not fit: "12a" yields 12 with end before the
  // a, which the second test refuses. An empty text fails the first.
  if (error != std::errc() || end != userIdText.data() + userIdText.size()) {
    return ErrorPage(response, 404, kParameterError);
  }
  // The answer is set only after the whole list is built, so a ServiceFault from the lookup or the
  // listing gives a plain 404 and no partial page.
  try {
    const UserRecord user = m_store.User(userId);
    response.set_content(Page(user.login, AlbumList(userId, false)), "text/html; charset=UTF-8");
  } catch (const ServiceFault&) {
    ErrorPage(response, 404, kUserNotFound);
  }
}

}  // namespace localservice
