// The version record of a module or program (the text form VersionInfo.h describes) and the VS_VERSIONINFO block
// made from it: the root with its VS_FIXEDFILEINFO, one string table for the record's translation, and the
// translation itself. Every node starts on a 32-bit boundary of the block and its wLength leaves out the padding
// after it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types/BaseTypes.h"

namespace platform {

struct VersionRecord {
  LANGID language = 0x0409;
  WORD codePage = 1200;
  // The string values in the order of the record.
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// ERROR_SUCCESS, or ERROR_INVALID_DATA for text that breaks the record's rules.
DWORD ParseVersionRecord(std::string_view text, VersionRecord* record);
// ERROR_SUCCESS, or ERROR_INVALID_DATA when the block would pass its 16-bit lengths.
DWORD BuildVersionBlock(const VersionRecord& record, std::vector<BYTE>* block);
// Whether data starts with a finished VS_VERSIONINFO block rather than record text.
bool IsVersionBlock(const void* data, size_t size);

}  // namespace platform
