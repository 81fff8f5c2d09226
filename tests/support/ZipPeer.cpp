#include "support/ZipPeer.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/ChildProcess.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// Entries come as kind, name and the file holding the data in three arguments each; the kinds are "file", "folder"
// and "link".
const char kWriter[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as archive:
    items = sys.argv[2:]
    for i in range(0, len(items), 3):
        kind, name = items[i], items[i + 1]
        with open(items[i + 2], 'rb') as source:
            data = source.read()
        info = zipfile.ZipInfo(name, date_time=(2024, 5, 6, 7, 8, 10))
        info.create_system = 3
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = {'file': 0o100644, 'folder': 0o040755, 'link': 0o120777}[kind] << 16
        archive.writestr(info, data)
)";

// Writes each entry as its name's length, the name, the data's length and the data, in a file of its own.
const char kReader[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive, open(sys.argv[2], 'wb') as out:
    for info in archive.infolist():
        name = info.filename.encode('utf-8')
        data = archive.read(info)
        out.write(b'%d\n' % len(name) + name + b'%d\n' % len(data) + data)
)";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
  const ScratchFolder scratch;
  std::vector<std::string> argv{"python3", "-c", kWriter, path};
  for (const ZipEntrySpec& entry : entries) {
    const std::string data = scratch / std::to_string(argv.size());
    WriteTextFile(data, entry.data);
    argv.push_back(entry.kind == ZipEntrySpec::Kind::File     ? "file"
                   : entry.kind == ZipEntrySpec::Kind::Folder ? "folder"
                                                              : "link");
    argv.push_back(entry.name);
    argv.push_back(data);
  }
  return RunChild(argv) == 0;
}

std::optional<std::map<std::string, std::string>> ReadZip(const std::string& path) {
  const ScratchFolder scratch;
  const std::string listing = scratch / "listing";
  if (RunChild({"python3", "-c", kReader, path, listing}) != 0) return std::nullopt;
  const std::string bytes = ReadAll(listing);
  std::map<std::string, std::string> entries;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    const size_t nameLength = std::stoul(bytes.substr(at, end - at));
    const std::string name = bytes.substr(end + 1, nameLength);
    at = end + 1 + nameLength;
    end = bytes.find('\n', at);
    const size_t dataLength = std::stoul(bytes.substr(at, end - at));
    entries[name] = bytes.substr(end + 1, dataLength);
    at = end + 1 + dataLength;
  }
  return entries;
}

std::map<std::string, std::string> FolderTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string relative = it->path().lexically_relative(folder).string();
    if (it->is_symlink()) {
      tree[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = ReadAll(it->path().string());
    }
  }
  return tree;
}

ScratchFolder::ScratchFolder() {
  char pattern[] = "/tmp/orvek-zip-XXXXXX";
  if (mkdtemp(pattern) != nullptr) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!m_path.empty()) fs::remove_all(m_path, ignored);
}

void WriteTextFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testsupport
