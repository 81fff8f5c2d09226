// What the fuzz targets share: fuzz bytes read as UTF-16 text, and a check that stops the run when a documented
// rule of the code under test is broken.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Bytes are Latin-1 characters, except that 0xFF takes the next two bytes as one UTF-16 code unit (low byte first),
// so seed files stay readable while every code unit, NUL and lone surrogates included, can be reached.
inline std::u16string WideText(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0xFF && i + 2 < bytes.size()) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i + 1]) |
                                           (static_cast<unsigned char>(bytes[i + 2]) << 8)));
      i += 2;
    } else {
      text.push_back(byte);
    }
  }
  return text;
}

// WideText without its NULs, for the functions that take a terminated string.
inline std::u16string TerminatedText(std::string_view bytes) {
  std::u16string text = WideText(bytes);
  std::erase(text, u'\0');
  return text;
}

inline std::string_view Bytes(const unsigned char* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Cuts the text at its first separator: the part before goes to *head, the rest is returned.
inline std::string_view SplitFirst(std::string_view text, char separator, std::string_view* head) {
  const size_t at = text.find(separator);
  *head = text.substr(0, at);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

[[noreturn]] inline void Fail(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(rule) ((rule) ? void(0) : ::fuzz::Fail(#rule, __FILE__, __LINE__))
