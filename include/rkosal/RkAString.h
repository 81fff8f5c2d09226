// A heap-owned 8-bit string held in a chosen code page, converting wide text and 8-bit text of its input code page
// into it.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "rkosal/RkBaseString.h"
#include "rkosal/RkCodepages.h"
#include "rkosal/RkOsalExport.h"

namespace RkOSAL {

class RKOSAL_API RkAString : public RkBaseString {
 public:
  // Handed out in place of a missing text.
  static const char m_gszEmpty[1];

  RkAString(RkCodepages held = eCodepageAnsi, RkCodepages input = eCodepageAnsi);
  RkAString(const WCHAR* text, RkCodepages codepage);
  RkAString(const char* text, RkCodepages held, RkCodepages input);
  // The other's text converted from its held code page; a null pointer gives an empty string.
  RkAString(RkAString* other, RkCodepages codepage);
  RkAString(const RkAString& other);
  virtual ~RkAString();

  RkAString& operator=(const WCHAR* text);
  // The text is read in the input code page.
  RkAString& operator=(const char* text);
  RkAString& operator=(const RkAString& other);

  operator const char*() const;
  // A writable copy of at least length bytes (0: the current length); asked again, the same buffer.
  char* GetBuffer(unsigned int length);
  // Takes the buffer's text, read in the input code page, as the new text and frees the buffer.
  void ReleaseBuffer();
  virtual int GetLength() const override;

  // True when some byte from 0xC0 up is directly followed by a byte from 0x80 to 0xBF.
  static bool isUTF8(const RkAString& text);

 private:
  friend class RkWString;

  char* Convert(const WCHAR* text, RkCodepages codepage);
  char* Convert(const char* text, RkCodepages from, RkCodepages to);

  char* m_pszData;
  RkCodepages m_eCodepage;
  RkCodepages m_eSourceCodepage;
  char* m_pszBuffer;
};

// The virtual table pointer, the text, the two 32-bit code pages, the buffer.
static_assert(sizeof(RkAString) == 3 * sizeof(void*) + 2 * sizeof(RkCodepages) && alignof(RkAString) == alignof(void*));

}  // namespace RkOSAL
