// The host's read of the central object's last error text.
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

// The answer when the caller's buffer cannot take the text.
inline constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0xE1350000u);

// Lengths count WCHARs including the terminator. With a null buffer the call only reports the size
// needed and returns S_OK. For the text "abc", a capacity of 3 gives kBufferTooSmall and sets
// *length to 4. With no error text the result is E_FAIL and *length keeps its value.
HRESULT STDMETHODCALLTYPE CRkQsa::QSA_GetLastError(WCHAR* buffer, DWORD* length) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_GetLastError(this=0x%08lx, buf=0x%08lx, maxLen=%ld)",
                            this, buffer, length != nullptr ? static_cast<LONG>(*length) : 0);
  HRESULT hr = E_FAIL;
  {
    // Held through the copy, so the measured length and the copied text belong together.
    CSingleLock hold(&m_LastErrorLock, TRUE);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"curLastErr=%s", m_LastError.IsEmpty() ? u"n/a" : m_LastError.GetString());
    if (length == nullptr) {
      hr = E_POINTER;
    } else if (!m_LastError.IsEmpty()) {
      const DWORD needed = static_cast<DWORD>(m_LastError.GetLength()) + 1;
      hr = S_OK;
      if (buffer != nullptr && *length >= needed) {
        // The count includes the terminator, so the buffer needs no separate ending.
        memcpy(buffer, m_LastError.GetString(), needed * sizeof(WCHAR));
      } else if (buffer != nullptr) {
        hr = kBufferTooSmall;
      }
      *length = needed;
    }
  }
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", hr);
  return hr;
}
