// The pixel size of an uploaded picture, read from the head of a JPEG or PNG file, for the media details.
#pragma once

#include <cstdint>
#include <filesystem>

namespace localservice {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Zero for a file that is neither, or whose size lies beyond the bytes read.
ImageSize ReadImageSize(const std::filesystem::path& file);

}  // namespace localservice
