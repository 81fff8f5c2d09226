/*
 * Renders the album page and the done page of a session, both behind the same check of session and
 * token. The expected token is computed afresh from the record's client and server ids and the
 * salt, so none is kept here. The album page turns the record's albums and files into one command
 * list, whose order matters: optional resize, uploads, album ids, wait, close. The done page only
 * reads the record and sets the uploads against the files.
 */
#include "localservice/ServicePagesAlbum.h"

#include <set>

#include "localservice/PageCommands.h"
#include "localservice/PageToken.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

// The type texts that are also upload formats; other files are asked for as they are.
const std::set<std::string> kUploadFormats = {"jpg", "mp3", "wma", "wmv", "flv", "mp4"};

std::string Html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlWriter::Escaped(title) +
         "</title></head>\n<body>\n<h1>" + XmlWriter::Escaped(title) + "</h1>\n" + body + "</body></html>\n";
}

HttpAnswer ErrorPage(int status, const std::string& text) {
  return {status, Html(text, "<p id=\"error\">" + XmlWriter::Escaped(text) + "</p>\n")};
}

// A jpg file gets format jpg and purpose web; a type outside the set gets the purpose alone.
std::vector<std::pair<std::string, std::string>> Restrictions(const EngagedFile& file) {
  std::vector<std::pair<std::string, std::string>> restrictions;
  if (kUploadFormats.count(file.type) != 0) restrictions.emplace_back("format", file.type);
  restrictions.emplace_back("purpose", "web");
  return restrictions;
}

std::string AlbumList(const EngageRecord& record) {
  std::string list = "<ul id=\"albums\">\n";
  for (const EngagedAlbum& album : record.albums) {
    list += "<li id=\"album-" + album.serviceId + "\">" + XmlWriter::Escaped(album.name) + " (" +
            std::to_string(album.files.size()) + ")</li>\n";
  }
  return list + "</ul>\n";
}

}  // namespace

AlbumPages::AlbumPages(EngageSessions& sessions, std::string tokenSalt, const RoadOptions& road)
    : m_sessions(sessions),
      m_tokenSalt(std::move(tokenSalt)),
      m_pageWidth(road.pageWidth),
      m_pageHeight(road.pageHeight) {}

// The same record must give the same token every time, as the check compares a fresh one with the
// one in the request. A changed salt makes addresses already handed out fail with 403.
std::string AlbumPages::Token(const EngageRecord& record) const {
  return MakeStartUrlToken("", record.clientId, record.serverId, m_tokenSalt);
}

std::optional<EngageRecord> AlbumPages::Checked(const std::string& sessionId, const std::string& token,
                                                HttpAnswer& refusal) {
  // The session comes first because the expected token cannot be computed without its record.
  auto record = m_sessions.Find(sessionId);
  if (!record) {
    refusal = ErrorPage(404, "unknown album session");
  } else if (token != Token(*record)) {
    refusal = ErrorPage(403, "wrong page token");
    // Callers tell a refusal by the empty result alone; without this reset a wrong token would
    // still get the page.
    record.reset();
  }
  return record;
}

std::string AlbumPages::DoneUrl(const EngageRecord& record, const std::string& baseUrl) const {
  return SessionUrl(baseUrl, record.sessionId, "/done?token=" + Token(record));
}

HttpAnswer AlbumPages::AlbumPage(const std::string& sessionId, const std::string& token, const std::string& baseUrl) {
  HttpAnswer refusal;
  const auto record = Checked(sessionId, token, refusal);
  if (!record) return refusal;
  PageCommands commands;
  // A 0 in either dimension is enough to leave the resize out.
  if (m_pageWidth > 0 && m_pageHeight > 0) commands.Resize(m_pageWidth, m_pageHeight);
  for (size_t a = 0; a < record->albums.size(); ++a) {
    const EngagedAlbum& album = record->albums[a];
    for (size_t f = 0; f < album.files.size(); ++f) {
      // The address names positions counted from 0, not ids: the second file of the first album
      // gets album=0 and file=1. They point to the right file only while the record keeps its
      // order.
      const std::string url =
          SessionUrl(baseUrl, sessionId,
                     "/upload?album=" + std::to_string(a) + "&file=" + std::to_string(f) + "&width=#xs&height=#ys");
      commands.Upload(album.name, album.files[f].name, url, Restrictions(album.files[f]));
    }
  }
  // A loop of its own puts the ids after the uploads of all albums, not just after those of the
  // same album.
  for (const EngagedAlbum& album : record->albums) commands.StoreAlbumId(album.name, album.serviceId);
  commands.Wait(kWaitBeforeCloseMs).Close();
  // Reached only past the check, so refused requests do not count as a served page.
  m_sessions.AddPageServed(sessionId);
  return {200, Html("Local album service", AlbumList(*record) + commands.Block() + "\n")};
}

HttpAnswer AlbumPages::DonePage(const std::string& sessionId, const std::string& token) {
  HttpAnswer refusal;
  const auto record = Checked(sessionId, token, refusal);
  if (!record) return refusal;
  // Nothing here requires that all files have come: with 2 uploads recorded for 3 files the page
  // says "2 of 3" and still answers 200.
  return {200, Html("Uploaded", "<p id=\"uploaded\">" + std::to_string(record->uploads.size()) + " of " +
                                    std::to_string(record->FileCount()) + "</p>\n" + AlbumList(*record))};
}

}  // namespace localservice
