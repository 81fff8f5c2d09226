// Resource bundles as they come from a module file: any bytes are a bundle or refused, and a bundle's entries each
// lie within its bytes, in order, with the count its header gives; the table registered from it answers each entry.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "platform/system/ResourceBundle.h"
#include "platform/system/Resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bundle = platform::ParseResourceBundle(std::vector<unsigned char>(data, data + size));
  if (bundle == nullptr) return 0;
  const unsigned char* begin = bundle->bytes.data();
  const unsigned char* end = begin + bundle->bytes.size();
  uint32_t count = 0;
  std::memcpy(&count, begin + sizeof platform::kResourceBundleMagic, sizeof count);
  FUZZ_CHECK(bundle->entries.size() == count);
  const unsigned char* previous = begin;
  for (const platform::ResourceEntry& entry : bundle->entries) {
    const auto* bytes = static_cast<const unsigned char*>(entry.data);
    FUZZ_CHECK(bytes >= previous && bytes <= end && entry.size <= static_cast<size_t>(end - bytes));
    previous = bytes + entry.size;
  }
  int owner = 0;
  const HMODULE module = reinterpret_cast<HMODULE>(&owner);
  platform::RegisterResourceTable(module, bundle->entries.data(), bundle->entries.size());
  for (const platform::ResourceEntry& entry : bundle->entries) {
    const LPCWSTR name = entry.name.text != nullptr ? entry.name.text : MAKEINTRESOURCEW(entry.name.number);
    const HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(entry.type.number), name, entry.language);
    FUZZ_CHECK(found != nullptr && SizeofResource(module, found) <= bundle->bytes.size());
  }
  platform::UnregisterResourceTable(module);
  return 0;
}
