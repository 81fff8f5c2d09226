// A heap-owned wide string made from wide text or from 8-bit text in a chosen code page.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "rkosal/RkBaseString.h"
#include "rkosal/RkCodepages.h"
#include "rkosal/RkOsalExport.h"

namespace RkOSAL {

class RkAString;

class RKOSAL_API RkWString : public RkBaseString {
 public:
  // Handed out in place of a missing text.
  static const WCHAR m_gwszEmpty[1];

  explicit RkWString(RkCodepages codepage = eCodepageAnsi);
  RkWString(const WCHAR* text);
  RkWString(const char* text, RkCodepages codepage);
  // Takes the 8-bit string's held code page; a null pointer gives an empty string in the ANSI code page.
  RkWString(RkAString* text);
  RkWString(const RkWString& other);
  virtual ~RkWString();

  RkWString& operator=(const WCHAR* text);
  // The text is read in the object's code page.
  RkWString& operator=(const char* text);
  RkWString& operator=(const RkWString& other);

  const WCHAR* c_str() const;
  operator const WCHAR*() const;
  // A writable copy of at least length characters (0: the current length); asked again, the same buffer.
  WCHAR* GetBuffer(unsigned int length);
  // Takes the buffer's text as the new text and frees the buffer.
  void ReleaseBuffer();
  virtual int GetLength() const override;

 private:
  WCHAR* Convert(const WCHAR* text);
  WCHAR* Convert(const char* text, RkCodepages codepage);

  WCHAR* m_pwszData;
  RkCodepages m_eCodepage;
  WCHAR* m_pwszBuffer;
};

// The virtual table pointer, the text, the 32-bit code page padded to pointer alignment, the buffer.
static_assert(sizeof(RkWString) == 4 * sizeof(void*) && alignof(RkWString) == alignof(void*));

}  // namespace RkOSAL
