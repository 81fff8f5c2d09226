// What the service's tests share: a service on 127.0.0.1 over a fresh data folder with a settable clock, and a
// client that posts request documents to it and reads the answers with XPath.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "localservice/AlbumService.h"

namespace localservice::testing {

// A fresh folder below the system's temporary folder, removed with its content afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// An answer document.
class Answer {
 public:
  explicit Answer(const std::string& body);
  // The trimmed text of the first node the XPath selects; empty without one.
  std::string Text(const std::string& xpath) const;
  int Count(const std::string& xpath) const;
  int Status() const { return std::stoi("0" + Text("/zem/response/@status")); }
  // The error id of an error answer, 0 for a success.
  int Error() const;
  const std::string& Body() const { return m_body; }

 private:
  std::string m_body;
};

class Harness {
 public:
  static constexpr const char* kLogin = "anna";
  static constexpr const char* kPassword = "geheim";
  static constexpr int64_t kSpace = 1'000'000;
  static constexpr int64_t kTraffic = 10'000'000;

  Harness();
  ~Harness();

  // Posts a request of that id and version with the content inside `request`, at the session URL.
  Answer Call(int id, const std::string& version, const std::string& content, const std::string& session) const;
  Answer Post(const std::string& document, const std::string& session) const;
  // Logs in and returns the session id; fails the test when the log-in fails.
  std::string Login(const std::string& login = kLogin, const std::string& password = kPassword) const;
  // Announces and uploads a file; returns the upload answer's body.
  std::string Upload(const std::string& session, const std::string& name, const std::string& type,
                     const std::string& bytes) const;
  // Uploads and returns the new item's id (0 when it failed).
  int64_t AddMedia(const std::string& session, const std::string& name, const std::string& type,
                   const std::string& bytes) const;
  httplib::Client Client() const;

  ScratchFolder data;
  ManualClock clock;
  std::unique_ptr<AlbumService> service;
};

// The request document with the protocol's envelope.
std::string RequestDocument(int id, const std::string& version, const std::string& content);
// The log-in request's content for a login and password.
std::string LoginContent(const std::string& login, const std::string& password);
// The part of an address after its host and port.
std::string PathOf(const std::string& url);

}  // namespace localservice::testing
