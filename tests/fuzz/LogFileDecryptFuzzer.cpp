// Decryption of arbitrary bytes as an encrypted log file: only the documented results, each leaving the target as
// its result says (0: the data's length; 3: empty; 4: gone), and never a temporary file left beside it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "platform/fs/DriveMap.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/LogFileCrypto.h"

namespace {

namespace fs = std::filesystem;

// One folder for the whole run, holding the source and, between calls, nothing else.
struct Workspace {
  Workspace() {
    char pattern[] = "/tmp/orvek-fuzz-decrypt-XXXXXX";
    folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    source = platform::MapToWindows(folder + "/log.crp");
    target = platform::MapToWindows(folder + "/log.txt");
    password.Assign(kLogFilePassword);
  }
  std::string folder;
  std::u16string source;
  std::u16string target;
  CAnsiBuffer password;
};

size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;
  std::ofstream(workspace.folder + "/log.crp", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const int result = DecryptLogFile(workspace.password, workspace.source.c_str(), workspace.target.c_str());
  const fs::path target = workspace.folder + "/log.txt";
  switch (result) {
    case kDecryptLogDone:
      FUZZ_CHECK(size >= 28 && fs::file_size(target) == size - 28);
      break;
    case kDecryptLogWrongPassword:
      FUZZ_CHECK(fs::exists(target) && fs::file_size(target) == 0);
      break;
    case kDecryptLogTampered:
      FUZZ_CHECK(size >= 28 && !fs::exists(target));
      break;
    default:
      FUZZ_CHECK(!"a documented result");
  }
  FUZZ_CHECK(FilesIn(workspace.folder) == (fs::exists(target) ? 2u : 1u));
  fs::remove(target);
  return 0;
}
