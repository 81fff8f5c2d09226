#include "localservice/ImageSize.h"

#include <fstream>
#include <string>

namespace localservice {
namespace {

// How much of a file is looked at: JPEG files may carry large metadata before their frame header.
constexpr size_t kHeadBytes = 256 * 1024;

uint32_t BigEndian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

ImageSize PngSize(const std::string& head) {
  if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) return {};
  return ImageSize{BigEndian(head, 16, 4), BigEndian(head, 20, 4)};
}

// Walks the JPEG segments up to the first start-of-frame marker (C0 to CF without C4, C8 and CC).
ImageSize JpegSize(const std::string& head) {
  if (head.size() < 4 || head.compare(0, 2, "\xFF\xD8") != 0) return {};
  size_t at = 2;
  while (at + 9 < head.size() && static_cast<unsigned char>(head[at]) == 0xFF) {
    const auto marker = static_cast<unsigned char>(head[at + 1]);
    const uint32_t length = BigEndian(head, at + 2, 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) return ImageSize{BigEndian(head, at + 7, 2), BigEndian(head, at + 5, 2)};
    if (length < 2) return {};
    at += 2 + length;
  }
  return {};
}

}  // namespace

ImageSize ReadImageSize(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string head(kHeadBytes, '\0');
  stream.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(stream.gcount()));
  const ImageSize png = PngSize(head);
  return png.width != 0 ? png : JpegSize(head);
}

}  // namespace localservice
