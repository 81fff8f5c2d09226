#include "rkosal/RkAString.h"

#include <cstdlib>
#include <cstring>

#include "platform/mfc/CException.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideCrt.h"
#include "rkosal/RkWString.h"

namespace RkOSAL {

namespace {

char* AllocBytes(size_t count) {
  auto* text = static_cast<char*>(std::malloc(count));
  if (text == nullptr) AfxThrowMemoryException();
  return text;
}

// Every code unit below 128 as that byte, every other one (each half of a surrogate pair too) as "?".
char* NarrowAscii7(const WCHAR* text) {
  const size_t length = wcslen(text);
  char* narrow = AllocBytes(length + 1);
  for (size_t i = 0; i < length; ++i) narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  narrow[length] = 0;
  return narrow;
}

}  // namespace

const char RkAString::m_gszEmpty[1] = {0};

RkAString::RkAString(RkCodepages held, RkCodepages input)
    : m_pszData(nullptr), m_eCodepage(held), m_eSourceCodepage(input), m_pszBuffer(nullptr) {}

RkAString::RkAString(const WCHAR* text, RkCodepages codepage)
    : m_pszData(nullptr), m_eCodepage(codepage), m_eSourceCodepage(codepage), m_pszBuffer(nullptr) {
  m_pszData = Convert(text, codepage);
}

RkAString::RkAString(const char* text, RkCodepages held, RkCodepages input)
    : m_pszData(nullptr), m_eCodepage(held), m_eSourceCodepage(input), m_pszBuffer(nullptr) {
  m_pszData = Convert(text, input, held);
}

RkAString::RkAString(RkAString* other, RkCodepages codepage)
    : m_pszData(nullptr), m_eCodepage(codepage), m_eSourceCodepage(codepage), m_pszBuffer(nullptr) {
  if (other != nullptr) m_pszData = Convert(other->m_pszData, other->m_eCodepage, codepage);
}

RkAString::RkAString(const RkAString& other)
    : RkBaseString(other),
      m_pszData(nullptr),
      m_eCodepage(other.m_eCodepage),
      m_eSourceCodepage(other.m_eSourceCodepage),
      m_pszBuffer(nullptr) {
  m_pszData = Convert(other.m_pszData, m_eSourceCodepage, m_eCodepage);
}

RkAString::~RkAString() {
  std::free(m_pszData);
  std::free(m_pszBuffer);
}

RkAString& RkAString::operator=(const WCHAR* text) {
  char* converted = Convert(text, m_eCodepage);
  std::free(m_pszData);
  m_pszData = converted;
  return *this;
}

RkAString& RkAString::operator=(const char* text) {
  if (text == m_pszData) return *this;
  char* converted = Convert(text, m_eSourceCodepage, m_eCodepage);
  std::free(m_pszData);
  m_pszData = converted;
  return *this;
}

RkAString& RkAString::operator=(const RkAString& other) {
  if (&other == this) return *this;
  char* converted = Convert(other.m_pszData, other.m_eSourceCodepage, other.m_eCodepage);
  std::free(m_pszData);
  std::free(m_pszBuffer);
  m_pszData = converted;
  m_pszBuffer = nullptr;
  m_eCodepage = other.m_eCodepage;
  m_eSourceCodepage = other.m_eSourceCodepage;
  return *this;
}

RkAString::operator const char*() const { return m_pszData != nullptr ? m_pszData : m_gszEmpty; }

char* RkAString::GetBuffer(unsigned int length) {
  if (m_pszBuffer != nullptr) return m_pszBuffer;
  if (length == 0) length = static_cast<unsigned int>(GetLength());
  m_pszBuffer = AllocBytes(static_cast<size_t>(length) + 1);
  std::memset(m_pszBuffer, 0, static_cast<size_t>(length) + 1);
  if (m_pszData != nullptr) std::strncpy(m_pszBuffer, m_pszData, length);
  return m_pszBuffer;
}

void RkAString::ReleaseBuffer() {
  if (m_pszBuffer == nullptr) return;
  char* converted = Convert(m_pszBuffer, m_eSourceCodepage, m_eCodepage);
  std::free(m_pszData);
  std::free(m_pszBuffer);
  m_pszData = converted;
  m_pszBuffer = nullptr;
}

int RkAString::GetLength() const { return m_pszData != nullptr ? static_cast<int>(std::strlen(m_pszData)) : 0; }

bool RkAString::isUTF8(const RkAString& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<const char*>(text));
  for (size_t i = 0; bytes[i] != 0; ++i) {
    if (bytes[i] >= 0xC0 && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0xBF) return true;
  }
  return false;
}

char* RkAString::Convert(const WCHAR* text, RkCodepages codepage) {
  if (text == nullptr || text[0] == 0) return nullptr;
  if (codepage == eCodepageAscii7) return NarrowAscii7(text);
  const auto page = static_cast<UINT>(codepage);
  const int size = WideCharToMultiByte(page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return nullptr;
  char* narrow = AllocBytes(static_cast<size_t>(size));
  if (WideCharToMultiByte(page, 0, text, -1, narrow, size, nullptr, nullptr) <= 1) {
    std::free(narrow);
    return nullptr;
  }
  return narrow;
}

char* RkAString::Convert(const char* text, RkCodepages from, RkCodepages to) {
  if (text == nullptr || text[0] == 0) return nullptr;
  if (from == to) {
    const size_t count = std::strlen(text) + 1;
    char* copy = AllocBytes(count);
    std::memcpy(copy, text, count);
    return copy;
  }
  const RkWString wide(text, from);
  return Convert(wide.c_str(), to);
}

}  // namespace RkOSAL
