#include "platform/system/VersionInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FullPath.h"
#include "platform/fs/UniqueFd.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/system/VersionRecord.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// The resource name a module's version record has (VS_VERSION_INFO).
constexpr WORD kVersionResourceName = 1;
constexpr std::u16string_view kRecordFileSuffix = u".version";
constexpr WORD kTextValue = 1;
constexpr size_t kNodeHeaderBytes = 3 * sizeof(WORD);

DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

DWORD BlockFromRecordText(std::string_view text, std::vector<BYTE>* block) {
  platform::VersionRecord record;
  const DWORD parsed = platform::ParseVersionRecord(text, &record);
  return parsed != ERROR_SUCCESS ? parsed : platform::BuildVersionBlock(record, block);
}

// The block of a loaded module's RT_VERSION resource; the resource error when it has none.
DWORD BlockFromModule(HMODULE module, std::vector<BYTE>* block) {
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kVersionResourceName), RT_VERSION);
  if (resource == nullptr) {
    return GetLastError() == ERROR_RESOURCE_DATA_NOT_FOUND ? DWORD{ERROR_RESOURCE_DATA_NOT_FOUND}
                                                           : DWORD{ERROR_RESOURCE_TYPE_NOT_FOUND};
  }
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  const DWORD size = SizeofResource(module, resource);
  if (platform::IsVersionBlock(data, size)) {
    WORD length = 0;
    std::memcpy(&length, data, sizeof length);
    block->assign(data, data + length);
    return ERROR_SUCCESS;
  }
  if (size > kMaxVersionRecordBytes) return ERROR_INVALID_DATA;
  return BlockFromRecordText(std::string_view(reinterpret_cast<const char*>(data), size), block);
}

// The block of the ".version" file beside a file; ERROR_FILE_NOT_FOUND when there is none.
DWORD BlockFromRecordFile(const std::u16string& fileName, std::vector<BYTE>* block) {
  const platform::LinuxPath mapped = platform::MapToLinux(fileName + std::u16string(kRecordFileSuffix));
  if (!mapped) return ERROR_FILE_NOT_FOUND;
  const platform::UniqueFd file(open(mapped.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!file || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return ERROR_FILE_NOT_FOUND;
  std::string text(kMaxVersionRecordBytes + 1, '\0');
  size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = read(file.get(), text.data() + filled, text.size() - filled);
    if (got < 0) return Win32ErrorFromErrno(errno);
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  if (filled > kMaxVersionRecordBytes) return ERROR_INVALID_DATA;
  text.resize(filled);
  return BlockFromRecordText(text, block);
}

// The version block of a file: its own resource when it is a loaded module, else the record beside it.
DWORD LoadBlock(LPCWSTR fileName, std::vector<BYTE>* block) {
  if (fileName == nullptr) return ERROR_INVALID_PARAMETER;
  const std::u16string full = platform::FullWindowsPath(fileName);
  const platform::LinuxPath mapped = platform::MapToLinux(full);
  struct stat status {};
  if (!mapped || stat(mapped.path.c_str(), &status) != 0) return ERROR_FILE_NOT_FOUND;
  DWORD error = ERROR_RESOURCE_DATA_NOT_FOUND;
  if (const HMODULE module = S_ISREG(status.st_mode) ? GetModuleHandleW(full.c_str()) : nullptr) {
    error = BlockFromModule(module, block);
    if (error == ERROR_SUCCESS || error == ERROR_INVALID_DATA) return error;
  }
  const DWORD beside = BlockFromRecordFile(full, block);
  return beside == ERROR_FILE_NOT_FOUND ? error : beside;
}

WORD WordAt(const BYTE* at) {
  WORD word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

size_t Aligned(size_t offset) { return (offset + 3) & ~size_t{3}; }

// One node of a block, as offsets from the block's start.
struct Node {
  size_t start;
  size_t end;
  std::u16string key;
  size_t value;
  size_t valueBytes;
  WORD valueLength;
  size_t children;
};

// Reads the node at start, which must lie within limit; false when it does not fit.
bool ReadNode(const BYTE* block, size_t start, size_t limit, Node* node) {
  if (start + kNodeHeaderBytes > limit) return false;
  const size_t length = WordAt(block + start);
  node->valueLength = WordAt(block + start + sizeof(WORD));
  const WORD type = WordAt(block + start + 2 * sizeof(WORD));
  if (length < kNodeHeaderBytes || start + length > limit) return false;
  node->start = start;
  node->end = start + length;
  node->key.clear();
  size_t at = start + kNodeHeaderBytes;
  for (;; at += sizeof(WCHAR)) {
    if (at + sizeof(WCHAR) > node->end) return false;
    const WCHAR ch = WordAt(block + at);
    if (ch == u'\0') break;
    node->key.push_back(ch);
  }
  node->value = std::min(Aligned(at + sizeof(WCHAR)), node->end);
  node->valueBytes = type == kTextValue ? node->valueLength * sizeof(WCHAR) : node->valueLength;
  if (node->value + node->valueBytes > node->end) return false;
  node->children = Aligned(node->value + node->valueBytes);
  return true;
}

// The child of parent named key; false when there is none or the block is damaged.
bool FindChild(const BYTE* block, const Node& parent, std::u16string_view key, Node* child) {
  for (size_t at = parent.children; at < parent.end; at = Aligned(child->end)) {
    if (!ReadNode(block, at, parent.end, child)) return false;
    if (lstrcmpiW(child->key.c_str(), std::u16string(key).c_str()) == 0) return true;
  }
  return false;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  std::vector<BYTE> block;
  const DWORD error = LoadBlock(fileName, &block);
  if (error != ERROR_SUCCESS) return Fail(error);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> block;
  const DWORD error = LoadBlock(fileName, &block);
  if (error != ERROR_SUCCESS) return Fail(error);
  const size_t copied = std::min<size_t>(length, block.size());
  std::memcpy(data, block.data(), copied);
  if (copied < block.size() && copied >= sizeof(WORD)) {
    const WORD cut = static_cast<WORD>(copied);
    std::memcpy(data, &cut, sizeof cut);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
  if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(block);
  Node node{};
  if (!ReadNode(bytes, 0, WordAt(bytes), &node)) return FALSE;
  const std::u16string_view path(subBlock);
  bool root = true;
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find(u'\\', at), path.size());
    const std::u16string_view name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    Node child{};
    if (!FindChild(bytes, node, name, &child)) return FALSE;
    node = child;
    root = false;
  }
  if (root && node.valueBytes < sizeof(VS_FIXEDFILEINFO)) return FALSE;
  *buffer = const_cast<BYTE*>(bytes + node.value);
  *length = root ? static_cast<UINT>(sizeof(VS_FIXEDFILEINFO)) : node.valueLength;
  return TRUE;
}
