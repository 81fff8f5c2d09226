#include "platform/system/Resources.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

constexpr LANGID kDefaultUiLanguage = 0x0409;
constexpr UINT kStringsPerBlock = 16;
// The largest number a "#123" text may give; resource numbers are 16 bits.
constexpr ULONG kLargestResourceNumber = 0xFFFF;

thread_local LANGID t_uiLanguage = kDefaultUiLanguage;

struct Table {
  const platform::ResourceEntry* entries;
  size_t count;
};
// The registered resource tables, built on first use: modules register theirs from static initialisers, which may
// run before this file's own statics would be constructed.
struct TableRegistry {
  std::mutex lock;  // guards tables
  std::map<HMODULE, Table> tables;
};

TableRegistry& Registry() {
  static TableRegistry* registry = new TableRegistry;  // never destroyed: unregistration may run during exit
  return *registry;
}

// A type or name as a caller gives it.
struct ResourceKey {
  bool isNumber;
  WORD number;
  std::u16string text;
};

ResourceKey KeyOf(LPCWSTR id) {
  if (IS_INTRESOURCE(id)) return {true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(id)), std::u16string()};
  const std::u16string text = id;
  if (text.size() > 1 && text[0] == u'#') {
    ULONG number = 0;
    bool digits = true;
    for (size_t i = 1; i < text.size() && digits; ++i) {
      digits = text[i] >= u'0' && text[i] <= u'9';
      number = number * 10 + (text[i] - u'0');
      digits = digits && number <= kLargestResourceNumber;
    }
    if (digits) return {true, static_cast<WORD>(number), std::u16string()};
  }
  return {false, 0, text};
}

bool Matches(const platform::ResourceId& id, const ResourceKey& key) {
  if (key.isNumber) return id.text == nullptr && id.number == key.number;
  return id.text != nullptr && lstrcmpiW(id.text, key.text.c_str()) == 0;
}

WORD PrimaryOf(LANGID language) { return static_cast<WORD>(MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL)); }

// The languages to try in order, and whether any other language may stand in after them.
struct LanguageChoice {
  std::vector<LANGID> languages;
  bool anyLanguage;
};

LanguageChoice ChoiceFor(WORD language) {
  if (language == MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)) {
    const LANGID ui = GetThreadUILanguage();
    return {{ui, PrimaryOf(ui), LANG_NEUTRAL}, true};
  }
  return {{language, PrimaryOf(language), LANG_NEUTRAL}, false};
}

const platform::ResourceEntry* Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  if (type == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceKey typeKey = KeyOf(type);
  const ResourceKey nameKey = KeyOf(name);
  const LanguageChoice choice = ChoiceFor(language);
  TableRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  const auto table = registry.tables.find(module != nullptr ? module : platform::ComponentModule());
  if (table == registry.tables.end()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  bool typeFound = false;
  std::vector<const platform::ResourceEntry*> named;
  for (size_t i = 0; i < table->second.count; ++i) {
    const platform::ResourceEntry& entry = table->second.entries[i];
    if (!Matches(entry.type, typeKey)) continue;
    typeFound = true;
    if (Matches(entry.name, nameKey)) named.push_back(&entry);
  }
  for (const LANGID wanted : choice.languages) {
    for (const platform::ResourceEntry* entry : named) {
      if (entry->language == wanted) return entry;
    }
  }
  if (choice.anyLanguage && !named.empty()) return named.front();
  SetLastError(!typeFound ? ERROR_RESOURCE_TYPE_NOT_FOUND
                          : (named.empty() ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_LANG_NOT_FOUND));
  return nullptr;
}

const platform::ResourceEntry* EntryOf(HRSRC resource) {
  return reinterpret_cast<const platform::ResourceEntry*>(resource);
}

// One string of an RT_STRING block; null when the block is too short to hold it.
const WCHAR* StringInBlock(const platform::ResourceEntry& block, UINT index, WORD* length) {
  const auto* bytes = static_cast<const BYTE*>(block.data);
  const size_t units = block.size / sizeof(WCHAR);
  size_t at = 0;
  for (UINT i = 0;; ++i) {
    if (at >= units) return nullptr;
    std::memcpy(length, bytes + at * sizeof(WCHAR), sizeof(WORD));
    if (at + 1 + *length > units) return nullptr;
    if (i == index) return reinterpret_cast<const WCHAR*>(bytes + (at + 1) * sizeof(WCHAR));
    at += 1 + *length;
  }
}

}  // namespace

LANGID GetThreadUILanguage() { return t_uiLanguage; }

LANGID SetThreadUILanguage(LANGID language) {
  t_uiLanguage = language != 0 ? language : kDefaultUiLanguage;
  return t_uiLanguage;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return FindResourceExW(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  return reinterpret_cast<HRSRC>(const_cast<platform::ResourceEntry*>(Find(module, type, name, language)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  static const BYTE kEmpty = 0;
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const void* data = EntryOf(resource)->data;
  return const_cast<void*>(data != nullptr ? data : &kEmpty);
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return EntryOf(resource)->size;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (buffer == nullptr || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (bufferMax > 0) buffer[0] = u'\0';
  const WORD blockId = static_cast<WORD>(id / kStringsPerBlock + 1);
  const platform::ResourceEntry* block =
      Find(instance, RT_STRING, MAKEINTRESOURCEW(blockId), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (block == nullptr) return 0;
  WORD length = 0;
  const WCHAR* text = StringInBlock(*block, id % kStringsPerBlock, &length);
  if (text == nullptr || length == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (bufferMax == 0) {
    std::memcpy(buffer, &text, sizeof text);
    return length;
  }
  const int copied = length < bufferMax ? length : bufferMax - 1;
  std::memcpy(buffer, text, static_cast<size_t>(copied) * sizeof(WCHAR));
  buffer[copied] = u'\0';
  return copied;
}

namespace platform {

void RegisterResourceTable(HMODULE module, const ResourceEntry* entries, size_t count) {
  TableRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.tables[module] = Table{entries, count};
}

void UnregisterResourceTable(HMODULE module) {
  TableRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.tables.erase(module);
}

}  // namespace platform
