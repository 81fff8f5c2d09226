// The process-wide user agent of the URL-moniker layer.
#include "platform/inet/UrlMon.h"

#include <cstring>
#include <mutex>

namespace {

// Guards the agent text: any thread may set it while requests read it.
std::mutex g_agentLock;
std::string g_agent = platform::inet::kDefaultUserAgent;

// Copies the text with its NUL into buffer when it fits; the bytes stored or needed go to *length.
HRESULT CopyAgent(const std::string& agent, LPVOID buffer, DWORD capacity, DWORD* length) {
  const DWORD needed = static_cast<DWORD>(agent.size() + 1);
  *length = needed;
  if (buffer == nullptr || capacity < needed) return E_OUTOFMEMORY;
  std::memcpy(buffer, agent.c_str(), needed);
  return S_OK;
}

}  // namespace

HRESULT UrlMkSetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD) {
  if (option == URLMON_OPTION_USERAGENT_REFRESH) {
    const std::lock_guard<std::mutex> lock(g_agentLock);
    g_agent = platform::inet::kDefaultUserAgent;
    return S_OK;
  }
  if (option != URLMON_OPTION_USERAGENT || buffer == nullptr || bufferLength == 0 ||
      bufferLength > platform::inet::kMaxUserAgentBytes) {
    return E_INVALIDARG;
  }
  const char* text = static_cast<const char*>(buffer);
  const std::string agent(text, strnlen(text, bufferLength));
  if (agent.empty()) return E_INVALIDARG;
  const std::lock_guard<std::mutex> lock(g_agentLock);
  g_agent = agent;
  return S_OK;
}

HRESULT UrlMkGetSessionOption(DWORD option, LPVOID buffer, DWORD bufferLength, DWORD* bufferLengthOut, DWORD) {
  if (option != URLMON_OPTION_USERAGENT || bufferLengthOut == nullptr) return E_INVALIDARG;
  return CopyAgent(platform::inet::ProcessUserAgent(), buffer, bufferLength, bufferLengthOut);
}

HRESULT ObtainUserAgentString(DWORD, LPSTR userAgent, DWORD* size) {
  if (size == nullptr) return E_INVALIDARG;
  return CopyAgent(platform::inet::ProcessUserAgent(), userAgent, *size, size);
}

namespace platform::inet {

std::string ProcessUserAgent() {
  const std::lock_guard<std::mutex> lock(g_agentLock);
  return g_agent;
}

}  // namespace platform::inet
