/*
 * Sends debugger text to stderr when the environment asks for it, and appends it to a shared
 * record while at least one recording is open. Recordings are counted, and one lock covers both
 * the count and the text, so threads that write and threads that read see them in step.
 */
#include "platform/system/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/types/WideString.h"

namespace {

// Guards g_recordings and g_recorded.
std::mutex g_recordLock;
int g_recordings = 0;
std::u16string g_recorded;

// The variable is read again for each text, so a change takes effect at the next call.
bool DebugOutputWanted() {
  const char* value = std::getenv(kDebugOutputVariable);
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void Record(LPCWSTR text) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  if (g_recordings > 0) g_recorded += text;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  Record(text);
  if (!DebugOutputWanted()) return;
  const std::string line = Utf16ToUtf8(text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

namespace platform {

DebugOutputRecording::DebugOutputRecording() {
  std::lock_guard<std::mutex> hold(g_recordLock);
  ++g_recordings;
  g_recorded.clear();
}

DebugOutputRecording::~DebugOutputRecording() {
  std::lock_guard<std::mutex> hold(g_recordLock);
  if (--g_recordings == 0) g_recorded.clear();
}

std::vector<std::u16string> DebugOutputRecording::Lines() const {
  std::u16string recorded;
  {
    std::lock_guard<std::mutex> hold(g_recordLock);
    recorded = g_recorded;
  }
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < recorded.size()) {
    const size_t end = recorded.find(u'\n', start);
    if (end == std::u16string::npos) {
      lines.push_back(recorded.substr(start));
      break;
    }
    // Drops the "\r" of a "\r\n"; comparing end with start keeps an initial "\n" from reading
    // before the text. "a\r\n\nb" gives "a", "" and "b".
    const size_t cut = end > start && recorded[end - 1] == u'\r' ? end - 1 : end;
    lines.push_back(recorded.substr(start, cut - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace platform
