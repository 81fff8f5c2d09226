#include "qsa/base/AnsiBuffer.h"

#include <cstring>
#include <new>

#include "platform/mfc/CString.h"
#include "platform/types/CodePage.h"

void CAnsiBuffer::Assign(LPCWSTR text) {
  Free();
  const CString wide(text);
  const int length = wide.GetLength();
  const int needed = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  m_text = new (std::nothrow) char[needed + 1];
  if (m_text == nullptr) return;
  const int written = needed == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, wide, length, m_text, needed, nullptr, nullptr);
  m_text[written > 0 ? written : 0] = '\0';
}

void CAnsiBuffer::Free() {
  delete[] m_text;
  m_text = nullptr;
}

size_t CAnsiBuffer::GetLength() const { return m_text == nullptr ? 0 : std::strlen(m_text); }
