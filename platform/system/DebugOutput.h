// The debugger output of the process. No debugger listens here: a text goes to stderr, as UTF-8, when the
// environment variable ORVEK_DEBUG_OUTPUT is set to anything but "" or "0", and nowhere otherwise; while a
// recording is open, tests read it back as lines.
#pragma once

#include <string>
#include <vector>

#include "platform/types/BaseTypes.h"

// The environment variable that sends the debugger output to stderr.
inline constexpr char kDebugOutputVariable[] = "ORVEK_DEBUG_OUTPUT";

// Writes the text as it stands (a null text writes nothing); callers end their lines themselves.
void OutputDebugStringW(LPCWSTR text);

namespace platform {

// Keeps everything the process writes to the debugger output while it lives. Recordings share one record: opening
// one empties it, and it goes when the last one closes.
class DebugOutputRecording {
 public:
  DebugOutputRecording();
  ~DebugOutputRecording();
  DebugOutputRecording(const DebugOutputRecording&) = delete;
  DebugOutputRecording& operator=(const DebugOutputRecording&) = delete;

  // The output so far, split at "\r\n" and "\n"; a last piece without a line break is a line too.
  std::vector<std::u16string> Lines() const;
};

}  // namespace platform
