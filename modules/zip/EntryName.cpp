/*
 * Splits an entry name into components and refuses the whole name when one of them is not plain,
 * so a caller gets a complete path or nothing.
 */
#include "EntryName.h"

#include "ArchiveLimits.h"

namespace rkzip {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsPlainComponent(const std::string& component) {
  if (component.empty() || component == "." || component == "..") return false;
  for (const char c : component) {
    // Without the cast, UTF-8 bytes from 0x80 up could be negative and fail as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == ':') return false;
  }
  return true;
}

}  // namespace

std::optional<EntryPath> ParseEntryName(const std::string& name) {
  if (name.empty() || name.size() > kMaxEntryNameBytes || IsSeparator(name.front())) return std::nullopt;
  EntryPath path;
  path.isFolder = IsSeparator(name.back());
  const size_t end = path.isFolder ? name.size() - 1 : name.size();
  size_t start = 0;
  // "a/b/" gives a and b; "a//b" and "a//" give an empty component and are refused.
  while (start <= end) {
    size_t stop = start;
    while (stop < end && !IsSeparator(name[stop])) ++stop;
    std::string component = name.substr(start, stop - start);
    if (!IsPlainComponent(component)) return std::nullopt;
    path.components.push_back(std::move(component));
    start = stop + 1;
  }
  if (path.components.empty()) return std::nullopt;
  return path;
}

}  // namespace rkzip
