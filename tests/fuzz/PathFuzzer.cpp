// Path text: the base library's path split into its components, composed again, canonicalised and related to a
// second path; and the layer's full paths, whose length rules are checked against buffers of exactly that size.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "platform/fs/FullPath.h"
#include "rkosal/RkPath.h"

using RkOSAL::RkPath;
using RkOSAL::RkString;

namespace {

// Results are dropped here: no rule is checked, and a run fails only if a call crashes or trips a
// sanitizer.
void BaseLibraryPath(const std::u16string& first, const std::u16string& second) {
  RkPath path(first.c_str());
  RkString root;
  RkString dir;
  RkString name;
  RkString ext;
  path.SplitPath(root, dir, name, ext);
  path.GetRootAndDir();
  path.GetFileNameAndExt();
  path.GetPathWithoutExtension();
  path.GetPathWithoutRoot();
  path.GetPathType();
  path.GetDriveNumber();
  path.IsRelative();
  path.IsFullPath();
  path.IsUNCServerShare();
  RkPath composed;
  // Composes from the parts SplitPath just produced, so the two are exercised as a pair.
  composed.MakePath(root, dir, name, ext);
  RkPath other(second.c_str());
  RkPath combined;
  RkPath::CombinePath(path, other, combined);
  RkPath relative;
  path.RelativePathTo(other, relative);
  path.GetCommonPath(other.ToString());
  path.IsSubPath(other);
  path.IsDirectSubDir(other);
  path.IsSameRoot(other);
  // The edits work on a copy and build on each other: GotoParent, for example, sees the path after
  // the directory, file name and extension of the second path went in.
  RkPath edited(path);
  edited.AppendDir(other.GetDir());
  edited.SetFileNameAndExt(other.GetFileNameAndExt());
  edited.SetExt(other.GetExt());
  edited.GotoParent();
  edited.GetDirLastComponent();
  edited.Canonicalize();
  edited.MakePretty();
  RkString text(first.c_str());
  RkPath::CorrectPathForFileSystem(text);
  RkString component(second.c_str());
  RkPath::CorrectPathComponentForFileSystem(component);
}

// A call without a buffer returns the size including the terminator, a successful one the length
// without it. For C:\a that is 5, then 4, with the terminator at buffer[4].
void FullPath(const std::u16string& text) {
  const DWORD needed = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  // Zero means the text was refused, which is a valid outcome and leaves nothing to compare.
  if (needed == 0) return;
  std::vector<WCHAR> buffer(needed);
  LPWSTR filePart = nullptr;
  const DWORD length = GetFullPathNameW(text.c_str(), needed, buffer.data(), &filePart);
  FUZZ_CHECK(length == needed - 1 && buffer[length] == u'\0');
  // The file part may be null, as for a path ending in a separator; otherwise it must point at a
  // real character, not at the terminator.
  FUZZ_CHECK(filePart == nullptr || (filePart >= buffer.data() && filePart < buffer.data() + length));
  // One character too few must report the full size again: with 5 needed, offering 4 returns 5.
  FUZZ_CHECK(GetFullPathNameW(text.c_str(), length, buffer.data(), nullptr) == needed);
  platform::FullWindowsPath(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view first;
  const std::string_view second = fuzz::SplitFirst(fuzz::Bytes(data, size), '\n', &first);
  const std::u16string firstText = fuzz::TerminatedText(first);
  BaseLibraryPath(firstText, fuzz::TerminatedText(second));
  FullPath(firstText);
  return 0;
}
