// An owned 8-bit copy of a wide text in the ANSI code page, for functions that work on bytes (digests, Base64,
// request bodies, the paths and password of the log encryption).
#pragma once

#include "platform/types/BaseTypes.h"

class CAnsiBuffer {
 public:
  CAnsiBuffer() = default;
  CAnsiBuffer(const CAnsiBuffer&) = delete;
  CAnsiBuffer& operator=(const CAnsiBuffer&) = delete;
  ~CAnsiBuffer() { Free(); }

  // Frees the held string and holds the whole of text converted with the ANSI code page; null text gives an empty
  // string. text may be a string-resource id.
  void Assign(LPCWSTR text);
  // Frees the held string; the buffer is then null.
  void Free();

  // The held string, null when nothing is held.
  LPCSTR Get() const { return m_text; }
  operator LPCSTR() const { return m_text; }
  // The bytes of the held string without its NUL; 0 when nothing is held.
  size_t GetLength() const;

 private:
  LPSTR m_text = nullptr;
};
