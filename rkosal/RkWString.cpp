#include "rkosal/RkWString.h"

#include <cstdlib>
#include <cstring>

#include "platform/mfc/CException.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideCrt.h"
#include "rkosal/RkAString.h"

namespace RkOSAL {

namespace {

WCHAR* AllocWide(size_t count) {
  auto* text = static_cast<WCHAR*>(std::malloc(count * sizeof(WCHAR)));
  if (text == nullptr) AfxThrowMemoryException();
  return text;
}

// Every byte below 128 as itself, every other one as "?".
WCHAR* WidenAscii7(const char* text) {
  const size_t length = std::strlen(text);
  WCHAR* wide = AllocWide(length + 1);
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    wide[i] = byte < 0x80 ? byte : u'?';
  }
  wide[length] = 0;
  return wide;
}

}  // namespace

const WCHAR RkWString::m_gwszEmpty[1] = {0};

RkWString::RkWString(RkCodepages codepage) : m_pwszData(nullptr), m_eCodepage(codepage), m_pwszBuffer(nullptr) {}

RkWString::RkWString(const WCHAR* text) : m_pwszData(nullptr), m_eCodepage(eCodepageAnsi), m_pwszBuffer(nullptr) {
  m_pwszData = Convert(text);
}

RkWString::RkWString(const char* text, RkCodepages codepage)
    : m_pwszData(nullptr), m_eCodepage(codepage), m_pwszBuffer(nullptr) {
  m_pwszData = Convert(text, codepage);
}

RkWString::RkWString(RkAString* text)
    : m_pwszData(nullptr), m_eCodepage(text != nullptr ? text->m_eCodepage : eCodepageAnsi), m_pwszBuffer(nullptr) {
  if (text != nullptr) m_pwszData = Convert(text->m_pszData, m_eCodepage);
}

RkWString::RkWString(const RkWString& other)
    : RkBaseString(other), m_pwszData(nullptr), m_eCodepage(other.m_eCodepage), m_pwszBuffer(nullptr) {
  m_pwszData = Convert(other.m_pwszData);
}

RkWString::~RkWString() {
  std::free(m_pwszData);
  std::free(m_pwszBuffer);
}

RkWString& RkWString::operator=(const WCHAR* text) {
  if (text == m_pwszData) return *this;
  WCHAR* copy = Convert(text);
  std::free(m_pwszData);
  m_pwszData = copy;
  return *this;
}

RkWString& RkWString::operator=(const char* text) {
  WCHAR* converted = Convert(text, m_eCodepage);
  std::free(m_pwszData);
  m_pwszData = converted;
  return *this;
}

RkWString& RkWString::operator=(const RkWString& other) {
  if (&other == this) return *this;
  WCHAR* copy = Convert(other.m_pwszData);
  std::free(m_pwszData);
  std::free(m_pwszBuffer);
  m_pwszData = copy;
  m_pwszBuffer = nullptr;
  m_eCodepage = other.m_eCodepage;
  return *this;
}

const WCHAR* RkWString::c_str() const { return m_pwszData != nullptr ? m_pwszData : m_gwszEmpty; }

RkWString::operator const WCHAR*() const { return c_str(); }

WCHAR* RkWString::GetBuffer(unsigned int length) {
  if (m_pwszBuffer != nullptr) return m_pwszBuffer;
  if (length == 0) length = static_cast<unsigned int>(GetLength());
  m_pwszBuffer = AllocWide(static_cast<size_t>(length) + 1);
  std::memset(m_pwszBuffer, 0, (static_cast<size_t>(length) + 1) * sizeof(WCHAR));
  if (m_pwszData != nullptr) wcsncpy(m_pwszBuffer, m_pwszData, length);
  return m_pwszBuffer;
}

void RkWString::ReleaseBuffer() {
  if (m_pwszBuffer == nullptr) return;
  WCHAR* copy = Convert(m_pwszBuffer);
  std::free(m_pwszData);
  std::free(m_pwszBuffer);
  m_pwszData = copy;
  m_pwszBuffer = nullptr;
}

int RkWString::GetLength() const { return m_pwszData != nullptr ? static_cast<int>(wcslen(m_pwszData)) : 0; }

WCHAR* RkWString::Convert(const WCHAR* text) {
  if (text == nullptr || text[0] == 0) return nullptr;
  const size_t count = wcslen(text) + 1;
  WCHAR* copy = AllocWide(count);
  std::memcpy(copy, text, count * sizeof(WCHAR));
  return copy;
}

WCHAR* RkWString::Convert(const char* text, RkCodepages codepage) {
  if (text == nullptr || text[0] == 0) return nullptr;
  if (codepage == eCodepageAscii7) return WidenAscii7(text);
  const auto page = static_cast<UINT>(codepage);
  const int size = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
  if (size <= 1) return nullptr;
  WCHAR* wide = AllocWide(static_cast<size_t>(size));
  if (MultiByteToWideChar(page, 0, text, -1, wide, size) <= 1) {
    std::free(wide);
    return nullptr;
  }
  return wide;
}

}  // namespace RkOSAL
