// Text helpers the connectivity probe tests share: wide and 8-bit text, and the log the probe wrote.
#pragma once

#include <string>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/types/WideString.h"
#include "qsa/transport/HttpFileTestSupport.h"

namespace probetest {

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }
inline CString Wide(const std::string& text) { return CString(Utf8ToUtf16(text).c_str()); }
inline bool Contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

// The captured lines without the indent of the scope they were written in, joined with line feeds.
inline std::u16string LoggedText(httpfiletest::CapturedLog& log) {
  std::u16string text;
  for (const std::u16string& line : log.Take()) text += (line.starts_with(u'\t') ? line.substr(1) : line) + u"\n";
  return text;
}

}  // namespace probetest
