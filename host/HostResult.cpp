/*
 * Turns the component's result codes into readable text and exceptions. CheckResult throws a
 * HostError for a failure, and the error keeps the raw code beside its message.
 */
#include "HostResult.h"

#include <cstdio>

namespace qsahost {

namespace {

const char* Meaning(HRESULT result) {
  // The cast matches the unsigned labels, since a failing HRESULT is negative.
  switch (static_cast<uint32_t>(result)) {
    case 0x80004001u: return "not offered by the component yet";
    case 0x80004002u: return "interface not supported";
    case 0x80004003u: return "invalid pointer";
    case 0x80004004u: return "aborted";
    case 0x80004005u: return "unspecified failure";
    case 0x80070057u: return "invalid argument";
    case 0x8007000Eu: return "out of memory";
    case 0xE1350000u: return "buffer too small";
    default: return nullptr;
  }
}

std::string Line(HRESULT result, const std::string& what, const std::string& detail) {
  // For example, 0x80004004 with what "upload" and detail "a.jpg" gives "upload failed: aborted,
  // 0x80004004 (a.jpg)".
  std::string line = what + " failed: " + DescribeResult(result);
  if (!detail.empty()) line += " (" + detail + ")";
  return line;
}

}  // namespace

HostError::HostError(HRESULT result, const std::string& what, const std::string& detail)
    : std::runtime_error(Line(result, what, detail)), m_result(result) {}

std::string DescribeResult(HRESULT result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(result));
  const char* meaning = Meaning(result);
  return meaning == nullptr ? std::string(hex) : std::string(meaning) + ", " + hex;
}

void CheckResult(HRESULT result, const std::string& what, const std::string& detail) {
  // Failures have the top bit set and so are negative; non-zero success codes such as 1 pass.
  if (result < 0) throw HostError(result, what, detail);
}

}  // namespace qsahost
