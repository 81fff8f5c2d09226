// The keep-alive worker of an open album session: a thread that refreshes the session each time a 60 s timer of the
// platform clock comes due, until a refresh fails or the client stops it. It holds the session's transport, never
// the client object, so a client whose host lets go is destroyed and stops it.
#pragma once

#include <memory>

#include "platform/types/BaseTypes.h"
#include "qsa/album/AlbumTransport.h"
#include "qsa/base/TimerThread.h"

// The interval of the session refresh, in milliseconds.
inline constexpr UINT kKeepAliveInterval = 60000;

// Sends the refresh-session request: the exchange's result, E_FAIL when the request cannot be built.
HRESULT RefreshAlbumSession(CRkAlbumTransport& transport);

class CXmlApiKeepAlive {
 public:
  explicit CXmlApiKeepAlive(std::shared_ptr<CRkAlbumTransport> transport);
  CXmlApiKeepAlive(const CXmlApiKeepAlive&) = delete;
  CXmlApiKeepAlive& operator=(const CXmlApiKeepAlive&) = delete;
  // Stop.
  ~CXmlApiKeepAlive();

  // Starts the thread and returns once its timer is set: S_OK, or E_FAIL when the thread or its timer cannot be
  // made (then no thread runs).
  HRESULT Start();
  // Ends the wait at once; a refresh already being sent finishes first. Joins the thread. Harmless when stopped.
  void Stop();

 private:
  const std::shared_ptr<CRkAlbumTransport> m_transport;
  CTimerThread m_worker;
};
