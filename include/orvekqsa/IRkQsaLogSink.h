// The host's log sink: a host that offers it on its host pointer receives the component's log lines at the level
// it chooses. Calls come from a delivery thread of the component, one at a time and in the order written.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

struct IRkQsaCB_LogSink : public IUnknown {
  // 1 errors, 2 information, 3 everything; any other answer, or a failure, forwards nothing.
  virtual HRESULT STDMETHODCALLTYPE QSA_GetLogLevel(DWORD* level) = 0;
  // One finished line, without a line break.
  virtual HRESULT STDMETHODCALLTYPE QSA_WriteLog(const WCHAR* text) = 0;
};

// {BE4F0673-680C-4729-B527-D49752E78A23}
inline constexpr IID IID_IRkQsaCB_LogSink = {
    0xBE4F0673, 0x680C, 0x4729, {0xB5, 0x27, 0xD4, 0x97, 0x52, 0xE7, 0x8A, 0x23}};
