// The caps on what an archive may hold; passing one fails the whole operation.
#pragma once

#include <cstdint>

namespace rkzip {

// Entries of one archive, unpacked or packed.
inline constexpr uint64_t kMaxEntries = 65536;
// Bytes of one unpacked entry, as declared and as actually read.
inline constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;
// Bytes of all the entries of one archive together.
inline constexpr uint64_t kMaxArchiveBytes = uint64_t{4} << 30;
// Bytes of one entry name.
inline constexpr size_t kMaxEntryNameBytes = 1024;

}  // namespace rkzip
