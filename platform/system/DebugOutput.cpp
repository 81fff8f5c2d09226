#include "platform/system/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/types/WideString.h"

namespace {

bool DebugOutputWanted() {
  const char* value = std::getenv(kDebugOutputVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr || !DebugOutputWanted()) return;
  const std::string line = Utf16ToUtf8(text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
