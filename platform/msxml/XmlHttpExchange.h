// One exchange of the XML HTTP request object over the layer's WinINet calls: what goes out, what came back, and
// how far it has come as a readyState number, which the thread that runs it and the thread that polls it share.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/inet/WinInet.h"
#include "platform/types/BaseTypes.h"

// The most bytes of one response body kept; a longer answer fails the exchange.
inline constexpr size_t kMaxXmlHttpResponseBytes = 64u * 1024u * 1024u;

struct XmlHttpOutgoing {
  std::u16string method;
  std::u16string url;
  std::u16string user;
  std::u16string password;
  std::vector<std::pair<std::u16string, std::u16string>> headers;
  std::string body;
};

struct XmlHttpAnswer {
  LONG status = 0;
  std::u16string statusText;
  // The response header lines without the status line, each ending in CR LF.
  std::u16string headers;
  std::u16string contentType;
  std::string body;
};

class XmlHttpExchange {
 public:
  // The readyState numbers the exchange passes: sent with the answer's head pending, receiving the body, done.
  enum : LONG { kSent = 2, kReceiving = 3, kDone = 4 };

  explicit XmlHttpExchange(XmlHttpOutgoing outgoing) : m_outgoing(std::move(outgoing)) {}
  XmlHttpExchange(const XmlHttpExchange&) = delete;
  XmlHttpExchange& operator=(const XmlHttpExchange&) = delete;

  // Runs the exchange on the calling thread, once; Progress is kDone when it returns.
  void Run();
  // From any thread: closes the exchange's Internet handles, so that a running call gives up within one wait of the
  // engine, and a run that has not opened them yet does not start.
  void Cancel();

  LONG Progress() const { return m_progress.load(std::memory_order_acquire); }
  // S_OK or the failure; valid once Progress is kDone, as is Answer.
  HRESULT Result() const { return m_result; }
  const XmlHttpAnswer& Answer() const { return m_answer; }

 private:
  HRESULT Exchange(HINTERNET session);
  HRESULT Receive(HINTERNET request);
  // Takes the session into m_session unless the exchange was cancelled; false (and the session closed) if it was.
  bool Adopt(HINTERNET session);
  void CloseSession();

  // Read only by the running thread; its body moves to the request when it is sent.
  XmlHttpOutgoing m_outgoing;
  std::atomic<LONG> m_progress{kSent};
  // Written by the running thread before Progress becomes kDone; read by others only after.
  HRESULT m_result = S_OK;
  XmlHttpAnswer m_answer;
  // Guards m_session and m_cancelled: a thread that cancels closes the session the running thread opened.
  std::mutex m_sessionLock;
  HINTERNET m_session = nullptr;
  bool m_cancelled = false;
};
