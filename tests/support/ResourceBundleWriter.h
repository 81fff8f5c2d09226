// Writes resource bundle files for tests: numbered resources laid out as platform/system/ResourceBundle.h says, so
// that a test has a module file with exactly the resources it needs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

struct BundleResource {
  uint16_t type;
  uint16_t name;
  uint16_t language;
  std::string bytes;
};

inline void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string BundleBytes(const std::vector<BundleResource>& resources) {
  std::string out = "ORVEKRSC";
  PutLittleEndian(out, static_cast<uint32_t>(resources.size()), 4);
  for (const BundleResource& resource : resources) {
    PutLittleEndian(out, resource.type, 2);
    PutLittleEndian(out, resource.name, 2);
    PutLittleEndian(out, resource.language, 2);
    PutLittleEndian(out, 0, 2);
    PutLittleEndian(out, static_cast<uint32_t>(resource.bytes.size()), 4);
    out += resource.bytes;
    out.append((4 - out.size() % 4) % 4, '\0');
  }
  return out;
}

// One RT_STRING block: the 16 strings of block (id / 16 + 1), each a length and its UTF-16 units.
inline std::string StringBlock(const std::vector<std::u16string>& sixteen) {
  std::string out;
  for (size_t i = 0; i < 16; ++i) {
    const std::u16string text = i < sixteen.size() ? sixteen[i] : std::u16string();
    PutLittleEndian(out, static_cast<uint32_t>(text.size()), 2);
    for (char16_t unit : text) PutLittleEndian(out, unit, 2);
  }
  return out;
}

inline void WriteBytes(const std::string& linuxPath, const std::string& bytes) {
  std::ofstream(linuxPath, std::ios::binary) << bytes;
}

}  // namespace testsupport
