#include "platform/system/VersionRecord.h"

#include <cstring>

#include "platform/system/VersionInfo.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "platform/types/WinFormat.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr std::u16string_view kRootKey = u"VS_VERSION_INFO";
constexpr WORD kBinaryValue = 0;
constexpr WORD kTextValue = 1;
constexpr size_t kNodeHeaderBytes = 3 * sizeof(WORD);
constexpr size_t kLargestNode = 0xFFFF;
constexpr ULONG kLargestWord = 0xFFFF;
constexpr size_t kVersionParts = 4;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A 16-bit number of the given base, nothing else in the text.
bool ParseNumber(std::string_view text, ULONG base, WORD* value) {
  if (text.empty()) return false;
  ULONG number = 0;
  for (const char c : text) {
    ULONG digit = base;
    if (c >= '0' && c <= '9') digit = static_cast<ULONG>(c - '0');
    if (c >= 'a' && c <= 'f') digit = static_cast<ULONG>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') digit = static_cast<ULONG>(c - 'A' + 10);
    if (digit >= base) return false;
    number = number * base + digit;
    if (number > kLargestWord) return false;
  }
  *value = static_cast<WORD>(number);
  return true;
}

// Hex after "0x", else decimal.
bool ParseWord(std::string_view text, WORD* value) {
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseNumber(text.substr(2), 16, value);
  return ParseNumber(text, 10, value);
}

// The four numbers of a version text such as "2, 9, 36, 798" or "2.9.36"; all 0 when the text is not one.
void VersionNumbers(std::u16string_view text, DWORD* high, DWORD* low) {
  WORD parts[kVersionParts] = {};
  const std::string narrow = Utf16ToUtf8(text);
  std::string_view rest(narrow);
  size_t count = 0;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(",.");
    const std::string_view part = Trimmed(rest.substr(0, end));
    if (count == kVersionParts || !ParseNumber(part, 10, &parts[count])) {
      *high = *low = 0;
      return;
    }
    ++count;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  *high = static_cast<DWORD>(parts[0]) << 16 | parts[1];
  *low = static_cast<DWORD>(parts[2]) << 16 | parts[3];
}

const std::u16string* FindString(const platform::VersionRecord& record, std::u16string_view name) {
  for (const auto& [key, value] : record.strings) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Writes nodes one after the other; a node opened with Begin is closed by End once its value and children are in.
class BlockWriter {
 public:
  size_t Begin(std::u16string_view key, WORD valueLength, WORD type) {
    Align();
    const size_t start = m_bytes.size();
    PutWord(0);
    PutWord(valueLength);
    PutWord(type);
    Put(key.data(), key.size() * sizeof(WCHAR));
    PutWord(0);
    Align();
    return start;
  }
  void Put(const void* data, size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
  }
  void End(size_t start) {
    const size_t length = m_bytes.size() - start;
    m_tooLong = m_tooLong || length > kLargestNode;
    const WORD word = static_cast<WORD>(length);
    std::memcpy(m_bytes.data() + start, &word, sizeof word);
  }
  bool TooLong() const { return m_tooLong; }
  std::vector<BYTE> Take() { return std::move(m_bytes); }

 private:
  void PutWord(WORD word) { Put(&word, sizeof word); }
  void Align() { m_bytes.resize((m_bytes.size() + 3) & ~size_t{3}, 0); }

  std::vector<BYTE> m_bytes;
  bool m_tooLong = false;
};

VS_FIXEDFILEINFO FixedInfoOf(const platform::VersionRecord& record) {
  VS_FIXEDFILEINFO info{};
  info.dwSignature = VS_FFI_SIGNATURE;
  info.dwStrucVersion = VS_FFI_STRUCVERSION;
  info.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
  info.dwFileOS = VOS_NT_WINDOWS32;
  info.dwFileType = VFT_UNKNOWN;
  if (const std::u16string* file = FindString(record, u"FileVersion")) {
    VersionNumbers(*file, &info.dwFileVersionMS, &info.dwFileVersionLS);
  }
  if (const std::u16string* product = FindString(record, u"ProductVersion")) {
    VersionNumbers(*product, &info.dwProductVersionMS, &info.dwProductVersionLS);
  }
  return info;
}

}  // namespace

namespace platform {

DWORD ParseVersionRecord(std::string_view text, VersionRecord* record) {
  *record = VersionRecord();
  if (text.size() > kMaxVersionRecordBytes) return ERROR_INVALID_DATA;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return ERROR_INVALID_DATA;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key.empty()) return ERROR_INVALID_DATA;
    if (SameKey(key, "Language") || SameKey(key, "CodePage")) {
      if (!ParseWord(value, SameKey(key, "Language") ? &record->language : &record->codePage))
        return ERROR_INVALID_DATA;
      continue;
    }
    bool replaced = false;
    std::u16string wideKey = Utf8ToUtf16(key, &replaced);
    std::u16string wideValue = Utf8ToUtf16(value, &replaced);
    if (replaced) return ERROR_INVALID_DATA;
    if (FindString(*record, wideKey) == nullptr) record->strings.emplace_back(std::move(wideKey), std::move(wideValue));
  }
  return ERROR_SUCCESS;
}

DWORD BuildVersionBlock(const VersionRecord& record, std::vector<BYTE>* block) {
  BlockWriter writer;
  const size_t root = writer.Begin(kRootKey, sizeof(VS_FIXEDFILEINFO), kBinaryValue);
  const VS_FIXEDFILEINFO fixed = FixedInfoOf(record);
  writer.Put(&fixed, sizeof fixed);

  const size_t stringInfo = writer.Begin(u"StringFileInfo", 0, kTextValue);
  const std::u16string tableKey = winfmt::Format(u"%04x%04x", record.language, record.codePage);
  const size_t table = writer.Begin(tableKey, 0, kTextValue);
  for (const auto& [key, value] : record.strings) {
    if (value.size() + 1 > kLargestNode) return ERROR_INVALID_DATA;
    const size_t node = writer.Begin(key, static_cast<WORD>(value.size() + 1), kTextValue);
    writer.Put(value.c_str(), (value.size() + 1) * sizeof(WCHAR));
    writer.End(node);
  }
  writer.End(table);
  writer.End(stringInfo);

  const size_t varInfo = writer.Begin(u"VarFileInfo", 0, kTextValue);
  const DWORD translation = MAKELONG(record.language, record.codePage);
  const size_t var = writer.Begin(u"Translation", sizeof translation, kBinaryValue);
  writer.Put(&translation, sizeof translation);
  writer.End(var);
  writer.End(varInfo);
  writer.End(root);
  if (writer.TooLong()) return ERROR_INVALID_DATA;
  *block = writer.Take();
  return ERROR_SUCCESS;
}

bool IsVersionBlock(const void* data, size_t size) {
  const size_t keyBytes = (kRootKey.size() + 1) * sizeof(WCHAR);
  if (data == nullptr || size < kNodeHeaderBytes + keyBytes) return false;
  std::u16string key(kRootKey.size() + 1, u'\0');
  std::memcpy(key.data(), static_cast<const BYTE*>(data) + kNodeHeaderBytes, keyBytes);
  WORD length = 0;
  std::memcpy(&length, data, sizeof length);
  return key == std::u16string(kRootKey) + u'\0' && length <= size;
}

}  // namespace platform
