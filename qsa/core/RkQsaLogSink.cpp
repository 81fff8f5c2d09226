// The live objects' host pointers as the host log output reads them: changed and taken under the global lock.
#include "qsa/core/RkQsa.h"

#include "qsa/core/BasicLogLogOutByCallback.h"

namespace {

// The host's answer; a host that raises instead counts as one without a sink.
IRkQsaCB_LogSink* AskForLogSink(IUnknown* host) {
  void* sink = nullptr;
  try {
    if (FAILED(host->QueryInterface(IID_IRkQsaCB_LogSink, &sink))) return nullptr;
  } catch (...) {
    return nullptr;
  }
  return static_cast<IRkQsaCB_LogSink*>(sink);
}

}  // namespace

// The host is asked under the global lock, so the reference its answer carries is taken before the pointer can be
// swapped and released; hosts without a sink see no reference change.
IRkQsaCB_LogSink* CRkQsa::FindHostLogSink() {
  IRkQsaCB_LogSink* sink = nullptr;
  VisitLiveObjects([&sink](CRkQsa& object) {
    if (object.m_pCallback != nullptr) sink = AskForLogSink(object.m_pCallback);
    return sink != nullptr;
  });
  return sink;
}

// The level in hand is forgotten once the new pointer is in place, so that a level asked meanwhile is not kept.
IUnknown* CRkQsa::ExchangeHostPointer(IUnknown* next) {
  IUnknown* previous = nullptr;
  const bool listed = VisitLiveObjects([&](CRkQsa& object) {
    if (&object != this) return false;
    previous = m_pCallback;
    m_pCallback = next;
    return true;
  });
  if (!listed) {
    // Outside the list no other thread can reach the pointer.
    previous = m_pCallback;
    m_pCallback = next;
  }
  C_BasicLog_LogOutByCallback::Instance().ForgetLevel();
  return previous;
}
