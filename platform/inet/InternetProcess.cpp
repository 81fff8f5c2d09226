#include "platform/inet/InternetProcess.h"

#include <mutex>
#include <optional>

#include "platform/inet/WinInetTypes.h"

namespace platform::inet {

namespace {

struct ProcessState {
  // Guards everything below.
  std::mutex lock;
  InternetOptions options;
  std::optional<ProxyConfig> proxy;
  DWORD connectedState = INTERNET_STATE_CONNECTED;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

}  // namespace

InternetOptions ProcessOptions() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().options;
}

void SetProcessOptions(const InternetOptions& options) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().options = options;
}

ProxyConfig ProcessProxy() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().proxy ? *State().proxy : ProxyConfig::FromEnvironment();
}

void SetProcessProxy(ProxyConfig proxy) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().proxy = std::move(proxy);
}

DWORD ConnectedState() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().connectedState;
}

void SetConnectedState(DWORD state) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().connectedState = state;
}

bool IsOffline() { return ConnectedState() != INTERNET_STATE_CONNECTED; }

}  // namespace platform::inet
