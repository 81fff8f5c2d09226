// Date texts from servers: the component's date parser (OLE dates first, then its fixed forms) and the HTTP
// layer's header dates.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/inet/HttpDate.h"
#include "qsa/base/RkDateParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::Bytes(data, size);
  CRkDateParser parser;
  try {
    if (parser.ParseDate(CString(fuzz::TerminatedText(bytes).c_str())) == 1) {
      FILETIME time{};
      FUZZ_CHECK(parser.GetFileTime(&time));
    }
  } catch (CRkDateFieldException* error) {
    error->Delete();
  }
  const std::optional<int64_t> seconds = platform::inet::ParseHttpDate(bytes);
  SYSTEMTIME time{};
  if (platform::inet::HttpDateToSystemTime(bytes, &time)) {
    FUZZ_CHECK(seconds.has_value());
    FUZZ_CHECK(time.wMonth >= 1 && time.wMonth <= 12 && time.wDay >= 1 && time.wDay <= 31 && time.wHour < 24 &&
               time.wMinute < 60 && time.wSecond < 61 && time.wDayOfWeek < 7);
  }
  return 0;
}
