// The local album service: the album protocol's requests at /xml (session id after ";"), uploads, media
// downloads and the service pages, and the album pages' road (start document, engage, pages, uploads, refresh),
// over HTTP or HTTPS on 127.0.0.1, with its state kept below a data folder.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "localservice/AlbumStore.h"
#include "localservice/Clock.h"
#include "localservice/EngageRequests.h"
#include "localservice/EngageSessions.h"
#include "localservice/EngageUploads.h"
#include "localservice/MediaDownload.h"
#include "localservice/PageToken.h"
#include "localservice/RequestDispatcher.h"
#include "localservice/RequestObserver.h"
#include "localservice/RoadOptions.h"
#include "localservice/ServicePages.h"
#include "localservice/ServicePagesAlbum.h"
#include "localservice/SessionTable.h"
#include "localservice/UploadReceiver.h"
#include "localservice/UploadTickets.h"

namespace localservice {

struct ServiceOptions {
  std::filesystem::path dataFolder;
  // 0 picks a free port.
  int port = 0;
  // Null: the system's clock.
  const Clock* clock = nullptr;
  // A session unused for this long is closed (the client refreshes it every minute).
  std::chrono::seconds sessionIdleTime{30 * 60};
  std::chrono::seconds uploadTicketLifetime{60 * 60};
  // Null: nobody watches the requests.
  RequestObserver* observer = nullptr;
  // PEM files of the server's certificate and private key; both empty: plain HTTP, else HTTPS.
  std::filesystem::path tlsCertificate;
  std::filesystem::path tlsKey;
  // The salt of the album pages' token, shared with the component.
  std::string tokenSalt = kDefaultTokenSalt;
  // The album pages' road as tests want it; the plain course by default.
  RoadOptions road;
};

class AlbumService {
 public:
  // Throws std::runtime_error when the TLS certificate or key cannot be loaded.
  explicit AlbumService(const ServiceOptions& options);
  // Stops serving and waits for the server's threads.
  ~AlbumService();
  AlbumService(const AlbumService&) = delete;
  AlbumService& operator=(const AlbumService&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; throws when the port cannot be bound.
  void Start();
  void Stop();
  int Port() const { return m_port; }
  // The address a client logs in at: "http://127.0.0.1:PORT/xml" ("https://" in TLS mode).
  std::string ServiceUrl() const;
  AlbumStore& Store() { return m_store; }
  SessionTable& Sessions() { return m_sessions; }
  // What the engage requests opened and what came into those sessions.
  const EngageSessions& Engagements() const { return m_engaged; }
  // The album pages' start address, which also serves the redirect document.
  std::string StartUrl() const;
  // Requests of the album pages' road taken so far: of the start document (which is also the redirect document),
  // and engage requests, refused ones included.
  size_t StartRequests() const { return m_startRequests; }
  size_t EngageRequestsTaken() const { return m_engageRequests; }

 private:
  void AddRoutes();
  void AddAlbumPageRoutes();

  SystemClock m_systemClock;
  const Clock& m_clock;
  AlbumStore m_store;
  SessionTable m_sessions;
  UploadTickets m_tickets;
  ServiceParts m_parts;
  RequestDispatcher m_dispatcher;
  UploadReceiver m_uploads;
  MediaDownload m_downloads;
  ServicePages m_pages;
  EngageSessions m_engaged;
  EngageRequests m_engage;
  AlbumPages m_albumPages;
  EngageUploads m_engageUploads;
  const RoadFault m_fault;
  std::atomic<size_t> m_startRequests{0};
  std::atomic<size_t> m_engageRequests{0};
  const char* m_scheme;
  std::unique_ptr<httplib::Server> m_server;
  int m_port = 0;
  int m_requestedPort;
  std::thread m_listener;
};

}  // namespace localservice
