#include "platform/system/ResourceBundle.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/fs/UniqueFd.h"

namespace platform {

namespace {

constexpr size_t kEntryHeaderBytes = 12;
// The flag of an entry whose name is a text.
constexpr WORD kNamedEntry = 0x0001;

uint16_t Read16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t Read32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
         (static_cast<uint32_t>(at[3]) << 24);
}

// Exactly size bytes at offset, or false.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, static_cast<char*>(out) + done, size - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

std::unique_ptr<ResourceBundle> ReadSpan(int fd, uint64_t offset, uint64_t size) {
  if (size > kMaxResourceBundleBytes) return nullptr;
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (!ReadAt(fd, offset, bytes.data(), bytes.size())) return nullptr;
  return ParseResourceBundle(std::move(bytes));
}

// The bundle section of a 64-bit ELF file; an empty bundle when it has none.
std::unique_ptr<ResourceBundle> ReadElfSection(int fd) {
  Elf64_Ehdr header{};
  if (!ReadAt(fd, 0, &header, sizeof header) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
    return nullptr;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return nullptr;
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size > kMaxResourceBundleBytes) return nullptr;
  std::vector<char> nameBytes(static_cast<size_t>(names.sh_size) + 1, '\0');
  if (!ReadAt(fd, names.sh_offset, nameBytes.data(), static_cast<size_t>(names.sh_size))) return nullptr;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size || section.sh_type == SHT_NOBITS) continue;
    if (std::strcmp(nameBytes.data() + section.sh_name, kResourceBundleSection) == 0) {
      return ReadSpan(fd, section.sh_offset, section.sh_size);
    }
  }
  return std::make_unique<ResourceBundle>();
}

}  // namespace

std::unique_ptr<ResourceBundle> ParseResourceBundle(std::vector<unsigned char> bytes) {
  constexpr size_t kHeaderBytes = sizeof kResourceBundleMagic + 4;
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kResourceBundleMagic, sizeof kResourceBundleMagic) != 0) {
    return nullptr;
  }
  auto bundle = std::make_unique<ResourceBundle>();
  const uint32_t count = Read32(bytes.data() + sizeof kResourceBundleMagic);
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - at < kEntryHeaderBytes) return nullptr;
    const unsigned char* entry = bytes.data() + at;
    const uint32_t size = Read32(entry + 8);
    const WORD type = Read16(entry);
    const WORD name = Read16(entry + 2);
    const bool named = (Read16(entry + 6) & kNamedEntry) != 0;
    const size_t nameBytes = named ? ((name + 1u) * sizeof(WCHAR) + 3u) / 4u * 4u : 0;
    if (type == 0 || name == 0 || bytes.size() - at - kEntryHeaderBytes < nameBytes) return nullptr;
    const auto* text = reinterpret_cast<const WCHAR*>(entry + kEntryHeaderBytes);
    // A name that ends early or reads as a number could never be found by its text.
    if (named && (text[name] != 0 || text[0] == u'#' || std::char_traits<WCHAR>::length(text) != name)) return nullptr;
    if (bytes.size() - at - kEntryHeaderBytes - nameBytes < size) return nullptr;
    const ResourceId id = named ? ResourceId{text, 0} : ResourceId{nullptr, name};
    bundle->entries.push_back({{nullptr, type}, id, Read16(entry + 4), entry + kEntryHeaderBytes + nameBytes, size});
    at += kEntryHeaderBytes + nameBytes + size;
    at += (4 - at % 4) % 4;
    if (at > bytes.size()) return nullptr;
  }
  if (at != bytes.size()) return nullptr;
  bundle->bytes = std::move(bytes);
  return bundle;
}

ResourceFileKind KindOfResourceFile(const std::string& linuxPath) {
  const UniqueFd file(open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return ResourceFileKind::Unreadable;
  char magic[sizeof kResourceBundleMagic] = {};
  if (!ReadAt(file.get(), 0, magic, sizeof magic)) return ResourceFileKind::Other;
  if (std::memcmp(magic, kResourceBundleMagic, sizeof magic) == 0) return ResourceFileKind::Bundle;
  return std::memcmp(magic, ELFMAG, SELFMAG) == 0 ? ResourceFileKind::Elf : ResourceFileKind::Other;
}

std::unique_ptr<ResourceBundle> ReadResourceBundle(const std::string& linuxPath) {
  const UniqueFd file(open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return nullptr;
  switch (KindOfResourceFile(linuxPath)) {
    case ResourceFileKind::Bundle: {
      const off_t size = lseek(file.get(), 0, SEEK_END);
      return size < 0 ? nullptr : ReadSpan(file.get(), 0, static_cast<uint64_t>(size));
    }
    case ResourceFileKind::Elf:
      return ReadElfSection(file.get());
    default:
      return nullptr;
  }
}

}  // namespace platform
