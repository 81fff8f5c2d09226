#include "localservice/AlbumService.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "localservice/ServiceApi.h"
#include "localservice/ServiceFault.h"
#include "localservice/XmlWriter.h"

namespace localservice {
namespace {

// A request document larger than this is refused unread.
constexpr size_t kXmlBodyCap = kMaxRequestBytes;
// Seconds an idle kept-alive connection stays open.
constexpr time_t kIdleConnectionSeconds = 1;

std::unique_ptr<httplib::Server> MakeServer(const ServiceOptions& options) {
  // Plain HTTP needs both paths empty. Giving just one of them still takes the TLS branch, so a
  // half-filled configuration does not quietly fall back to HTTP.
  if (options.tlsCertificate.empty() && options.tlsKey.empty()) return std::make_unique<httplib::Server>();
  auto server = std::make_unique<httplib::SSLServer>(options.tlsCertificate.c_str(), options.tlsKey.c_str());
  // SSLServer's constructor does not throw on a certificate or key it cannot load; it only becomes
  // invalid, so the check has to be made here.
  if (!server->is_valid()) {
    throw std::runtime_error("cannot use the TLS certificate " + options.tlsCertificate.string() + " with the key " +
                             options.tlsKey.string());
  }
  return server;
}

// Reads a request document's body up to kXmlBodyCap; nullopt for a longer one, which is read to its end unkept.
std::optional<std::string> CappedBody(const httplib::ContentReader& reader) {
  std::string body;
  bool tooLarge = false;
  reader([&](const char* data, size_t length) {
    // The flag stays set once raised. With a cap of 10 and 8 bytes held, a chunk of 3 raises it;
    // without the memory of that, a following chunk of 1 would fit and be appended after a gap.
    tooLarge = tooLarge || body.size() + length > kXmlBodyCap;
    if (!tooLarge) body.append(data, length);
    // Returning false would make httplib break off the read, so true is returned even for chunks
    // that are dropped.
    return true;
  });
  if (tooLarge) return std::nullopt;
  return body;
}

void Send(httplib::Response& response, const HttpAnswer& answer, const char* type) {
  response.status = answer.status;
  response.set_content(answer.body, type);
}

constexpr const char* kXmlType = "text/xml; charset=UTF-8";
constexpr const char* kHtmlType = "text/html; charset=UTF-8";
// A session's own addresses: its 32-digit id, then what.
constexpr const char* kSessionPattern = R"(/album/([0-9a-f]{32}))";

// Group 0 is the whole address. An optional group that took no part gives an empty string: for
// /xml(;([^/]*))? the address "/xml;abc" yields "abc" as group 2 and "/xml" yields "".
std::string Match(const httplib::Request& request, size_t group) {
  return request.matches.size() > group ? std::string(request.matches[group]) : std::string();
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here. The
// clock, m_store, m_sessions, m_tickets and m_engaged must stay declared ahead of the members
// built from them. The base URL starts empty because the port is unknown until Start.
AlbumService::AlbumService(const ServiceOptions& options)
    : m_clock(options.clock ? *options.clock : m_systemClock),
      m_store(options.dataFolder),
      m_sessions(m_clock, options.sessionIdleTime),
      m_tickets(m_clock, options.uploadTicketLifetime),
      m_parts{m_store, m_sessions, m_tickets, std::string()},
      m_dispatcher(m_parts, options.observer),
      m_uploads(m_store, m_tickets),
      m_downloads(m_store),
      m_pages(m_store, m_sessions),
      m_engage(m_engaged, options.road),
      m_albumPages(m_engaged, options.tokenSalt, options.road),
      m_engageUploads(m_engaged, m_albumPages, options.dataFolder / "engaged", options.road.fault),
      m_fault(options.road.fault),
      m_scheme(options.tlsCertificate.empty() && options.tlsKey.empty() ? "http" : "https"),
      m_server(MakeServer(options)),
      m_requestedPort(options.port) {
  // Stopping waits for every open connection; a client that keeps its connection open between requests (the
  // component's transport does) would hold the stop for the server's default five idle seconds.
  m_server->set_keep_alive_timeout(kIdleConnectionSeconds);
  AddRoutes();
}

// Destroying a std::thread that is still joinable terminates the program, so the listener has to
// be joined before the members go.
AlbumService::~AlbumService() { Stop(); }

void AlbumService::AddRoutes() {
  m_server->Post(R"(/xml(;([^/]*))?)", [this](const httplib::Request& request, httplib::Response& response,
                                             const httplib::ContentReader& reader) {
    std::string body;
    bool tooLarge = false;
    reader([&](const char* data, size_t length) {
      tooLarge = tooLarge || body.size() + length > kXmlBodyCap;
      if (!tooLarge) body.append(data, length);
      return true;
    });
    // No status is set, so an oversized document is reported inside the XML answer, unlike the
    // engage and refresh routes, which send 413. Group 2 is the session id without its ";".
    response.set_content(tooLarge ? ErrorResponse(kUnreadableDocument) : m_dispatcher.Answer(body, Match(request, 2)),
                         "text/xml; charset=UTF-8");
  });
  m_server->Post(R"(/upload/([0-9a-f]{32}))", [this](const httplib::Request& request, httplib::Response& response,
                                                     const httplib::ContentReader& reader) {
    m_uploads.Receive(Match(request, 1), request, response, reader);
  });
  // The last part of the address is matched but not passed on: only the 32-digit key and the word
  // for the wanted form reach Serve.
  m_server->Get(R"(/media/([0-9a-f]{32})/(original|preview|web|thumbnail|print)/[^/]*)",
               [this](const httplib::Request& request, httplib::Response& response) {
                 m_downloads.Serve(Match(request, 1), Match(request, 2), request, response);
               });
  m_server->Get(R"(/plugin(;([^/]*))?)", [this](const httplib::Request& request, httplib::Response& response) {
    m_pages.AlbumManager(Match(request, 2), response);
  });
  m_server->Get(R"(/website/([^/]*))", [this](const httplib::Request& request, httplib::Response& response) {
    m_pages.Website(Match(request, 1), response);
  });
  m_server->Get(ServiceApi::kRedirectPath, [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(ServiceApi::RedirectDocument(m_parts.baseUrl), "text/xml; charset=UTF-8");
  });
  AddAlbumPageRoutes();
  m_server->Post(ServiceApi::kRequestPath, [this](const httplib::Request& request, httplib::Response& response) {
    response.set_content(ServiceApi(m_store).Answer(request.body, m_parts.baseUrl), "text/xml; charset=UTF-8");
  });
}

void AlbumService::AddAlbumPageRoutes() {
  m_server->Get(EngageRequests::kStartPath, [this](const httplib::Request&, httplib::Response& response) {
    // Counted ahead of the fault checks, so the requests answered with 404 or a broken document
    // are included.
    ++m_startRequests;
    if (m_fault == RoadFault::kNoStartDocument) {
      response.status = 404;
      return;
    }
    std::string document = EngageRequests::StartDocument(m_parts.baseUrl);
    // Broken off inside the redirect element: no XML, and no engage address.
    constexpr std::string_view kBrokenAfter = "<redirect";
    // Keeps the text up to and including the nine characters of "<redirect": if they begin at
    // offset 40, 49 characters remain.
    if (m_fault == RoadFault::kBrokenRedirect) document.resize(document.find(kBrokenAfter) + kBrokenAfter.size());
    response.set_content(document, kXmlType);
  });
  m_server->Post(EngageRequests::kEngagePath, [this](const httplib::Request&, httplib::Response& response,
                                                     const httplib::ContentReader& reader) {
    ++m_engageRequests;
    const auto body = CappedBody(reader);
    Send(response, body ? m_engage.Answer(*body, m_parts.baseUrl) : HttpAnswer{413, StatusDocument(1, "too large")},
         kXmlType);
  });
  // Made a std::string so that the suffixes below can be appended with +. The session id is group
  // 1 in each of the four addresses.
  const std::string session = kSessionPattern;
  m_server->Get(session + "/albums", [this](const httplib::Request& request, httplib::Response& response) {
    Send(response, m_albumPages.AlbumPage(Match(request, 1), request.get_param_value("token"), m_parts.baseUrl),
         kHtmlType);
  });
  m_server->Get(session + "/done", [this](const httplib::Request& request, httplib::Response& response) {
    Send(response, m_albumPages.DonePage(Match(request, 1), request.get_param_value("token")), kHtmlType);
  });
  m_server->Post(session + "/upload", [this](const httplib::Request& request, httplib::Response& response,
                                            const httplib::ContentReader& reader) {
    // The reader itself is handed over, so kXmlBodyCap does not apply to uploads here.
    Send(response, m_engageUploads.Receive(Match(request, 1), request, reader, m_parts.baseUrl), kXmlType);
  });
  m_server->Post(session + "/refresh", [this](const httplib::Request& request, httplib::Response& response,
                                             const httplib::ContentReader& reader) {
    const auto body = CappedBody(reader);
    Send(response, body ? m_engage.Refresh(Match(request, 1), *body) : HttpAnswer{413, StatusDocument(1, "too large")},
         kXmlType);
  });
}

std::string AlbumService::StartUrl() const { return m_parts.baseUrl + EngageRequests::kStartPath; }

// Call it before handing out StartUrl or ServiceUrl: the base URL and the port are filled in here.
void AlbumService::Start() {
  // Both ways of binding end in one check: bind_to_any_port returns the chosen port or -1, and the
  // true or false of bind_to_port is turned into the requested port or -1.
  m_port = m_requestedPort == 0 ? m_server->bind_to_any_port("127.0.0.1")
                                : (m_server->bind_to_port("127.0.0.1", m_requestedPort) ? m_requestedPort : -1);
  if (m_port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m_requestedPort));
  // Must be set before the thread starts, since handlers on the server's threads read this string
  // without a lock.
  m_parts.baseUrl = std::string(m_scheme) + "://127.0.0.1:" + std::to_string(m_port);
  // listen_after_bind blocks until the server is stopped, hence a thread of its own.
  m_listener = std::thread([this] { m_server->listen_after_bind(); });
  // Stop is only heard once the server runs; the listening socket already queues clients meanwhile.
  while (!m_server->is_running()) std::this_thread::yield();
}

void AlbumService::Stop() {
  m_server->stop();
  // After a first Stop, or without a Start, the thread is not joinable, so the destructor can call
  // Stop again after an explicit one.
  if (m_listener.joinable()) m_listener.join();
}

std::string AlbumService::ServiceUrl() const {
  return std::string(m_scheme) + "://127.0.0.1:" + std::to_string(m_port) + "/xml";
}

}  // namespace localservice
