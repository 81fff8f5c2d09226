#include "qsa/core/BasicLogLogOutByCallback.h"

void C_BasicLog_LogOutByCallback::SetCallback(Callback callback, void* context) {
  const std::lock_guard<std::mutex> hold(m_callbackLock);
  m_callback = callback;
  m_context = context;
}

BOOL C_BasicLog_LogOutByCallback::IsSuspended() {
  const std::lock_guard<std::mutex> hold(m_callbackLock);
  return m_callback == nullptr;
}

void C_BasicLog_LogOutByCallback::WriteLine(int level, LPCWSTR text) {
  const std::lock_guard<std::mutex> hold(m_callbackLock);
  if (m_callback != nullptr) m_callback(m_context, level, text);
}
