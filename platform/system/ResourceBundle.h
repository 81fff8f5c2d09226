// Resource bundles: a module's resource table as one block of bytes, which a file can hold (a language resource
// library) and which every module built here also keeps in its ELF section kResourceBundleSection, so that the
// module's resources can be read from its file without loading it as code. Layout, little-endian: kResourceBundleMagic,
// the entry count (32 bits), then per entry its type, name and language (16 bits each), its flags (16 bits), its size
// (32 bits) and its bytes, padded to a multiple of 4 bytes. With flag 1 the name is a text: the name field holds its
// length, and the text, terminated and padded to a multiple of 4 bytes, comes before the bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Resources.h"

namespace platform {

inline constexpr char kResourceBundleMagic[8] = {'O', 'R', 'V', 'E', 'K', 'R', 'S', 'C'};
inline constexpr char kResourceBundleSection[] = ".orvek_resources";
// The largest bundle read, from a file or a section.
inline constexpr size_t kMaxResourceBundleBytes = 64u * 1024u * 1024u;

// A bundle's bytes and the table of entries that point into them.
struct ResourceBundle {
  std::vector<unsigned char> bytes;
  std::vector<ResourceEntry> entries;
};

// Null when the bytes are not a whole bundle (wrong magic, a type or name 0, which is no resource number, a text name
// that ends early or begins with '#', an entry running past the end, bytes left over).
std::unique_ptr<ResourceBundle> ParseResourceBundle(std::vector<unsigned char> bytes);

// What a module file holds for a data load: a bundle file, an ELF file (with or without a bundle section), or
// something else.
enum class ResourceFileKind { Bundle, Elf, Other, Unreadable };
ResourceFileKind KindOfResourceFile(const std::string& linuxPath);

// The bundle of a bundle file or of an ELF file's bundle section; an ELF file without the section gives an empty
// bundle. Null for a file that is neither, or whose bundle is damaged or larger than kMaxResourceBundleBytes.
std::unique_ptr<ResourceBundle> ReadResourceBundle(const std::string& linuxPath);

}  // namespace platform
