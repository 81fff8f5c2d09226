// The ZIP library's unpack of arbitrary bytes: a failure leaves the target folder empty, a success leaves only
// plain files and folders in it, and nothing is ever written outside it or left staged.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "RkZipObject.h"
#include "platform/fs/DriveMap.h"
#include "platform/types/ErrorCodes.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run: the archive, and the target folder emptied after each input.
struct Workspace {
  Workspace() {
    char pattern[] = "/tmp/orvek-fuzz-unzip-XXXXXX";
    folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    fs::create_directory(folder + "/target");
    archive = platform::MapToWindows(folder + "/input.zip");
    target = platform::MapToWindows(folder + "/target") + u"\\";
  }
  std::string folder;
  std::u16string archive;
  std::u16string target;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;
  std::ofstream(workspace.folder + "/input.zip", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  rkzip::RkZipObject* zip = new rkzip::RkZipObject;
  const HRESULT result = zip->Unzip(workspace.archive.c_str(), workspace.target.c_str(), nullptr);
  FUZZ_CHECK(zip->Release() == 0);
  const fs::path target = workspace.folder + "/target";
  FUZZ_CHECK(result == S_OK || result == E_FAIL);
  if (result == E_FAIL) FUZZ_CHECK(fs::is_empty(target));
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    FUZZ_CHECK(!entry.is_symlink() && (entry.is_regular_file() || entry.is_directory()));
    FUZZ_CHECK(!entry.path().filename().string().starts_with(".rkzip-"));
  }
  size_t outside = 0;
  for (const auto& entry : fs::directory_iterator(workspace.folder)) outside += entry.path() != target ? 1 : 0;
  FUZZ_CHECK(outside == 1);
  for (const auto& entry : fs::directory_iterator(target)) fs::remove_all(entry.path());
  return 0;
}
