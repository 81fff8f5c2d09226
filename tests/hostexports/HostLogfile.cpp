// The log as a host exports it through IRkQsaGetLogfile: saved as an encrypted ".CRP" file that another program opens
// with the build's log password (7z, the file being the data of one AES entry of a ZIP archive), and streamed to a
// callback, both holding the lines the host's calls logged.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaServiceInfo.h"

namespace hostexports {

namespace {

namespace fs = std::filesystem;

// The password every build encrypts its logs with.
constexpr char kLogPassword[] = "Qvlmx";
// Salt, password check and authentication code around the data of an AES-256 entry.
constexpr size_t kAesOverhead = 16 + 2 + 10;
constexpr DWORD kMarkedLength = 7316;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text as the log keeps it: UTF-16, low byte first.
std::string Utf16Bytes(const std::string& text) {
  std::string bytes;
  for (char c : text) bytes += {c, '\0'};
  return bytes;
}

// A ZIP archive of one stored AES entry (AE-2) whose data is the encrypted file.
std::string AesArchive(const std::string& name, const std::string& data) {
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(uint16_t(v & 0xFFFF)) + u16(uint16_t(v >> 16)); };
  const uint32_t plainSize = data.size() > kAesOverhead ? uint32_t(data.size() - kAesOverhead) : 0;
  const std::string extra = u16(0x9901) + u16(7) + u16(2) + "AE" + std::string(1, '\x03') + u16(0);
  const std::string common = u16(51) + u16(1) + u16(99) + u16(0) + u16(0x5821) + u32(0) + u32(uint32_t(data.size())) +
                             u32(plainSize) + u16(uint16_t(name.size())) + u16(uint16_t(extra.size()));
  const std::string local = u32(0x04034b50) + common + name + extra + data;
  const std::string central =
      u32(0x02014b50) + u16(0x0333) + common + u16(0) + u16(0) + u16(0) + u32(0) + u32(0) + name + extra;
  return local + central + u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) + u32(uint32_t(central.size())) +
         u32(uint32_t(local.size())) + u16(0);
}

// The plain log of a saved file as 7z extracts it; empty when it does not.
std::string OpenedBy7z(const fs::path& saved) {
  const fs::path folder = saved.parent_path();
  {
    std::ofstream out(folder / "saved.zip", std::ios::binary | std::ios::trunc);
    out << AesArchive("saved.log", ReadBytes(saved));
  }
  const std::string command = "7z x -y -bso0 -bsp0 -p" + std::string(kLogPassword) + " -o'" +
                              (folder / "out").string() + "' '" + (folder / "saved.zip").string() + "' >/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return ReadBytes(folder / "out/saved.log");
}

void CollectText(const WCHAR* text, UINT count, void* context) {
  std::string& bytes = *static_cast<std::string*>(context);
  for (UINT i = 0; i < count; ++i) bytes += {char(text[i] & 0xFF), char(text[i] >> 8)};
}

// Logs a line through the host's call that names length; the line's text as the log keeps it.
std::string Mark(IRkQsa* object, DWORD length) {
  object->QSA_GetLastError(nullptr, &length);
  return Utf16Bytes("maxLen=" + std::to_string(length));
}

void DriveLogfile(IRkQsa* object, IRkQsaGetLogfile* logfile) {
  // Each export takes the ring buffer's text out of it: each gets a line of its own.
  const std::string streamedMark = Mark(object, kMarkedLength);
  std::string streamed;
  HOST_CHECK(logfile->QSA_Logfile_Stream(CollectText, &streamed, 0) == kOk);
  HOST_CHECK(streamed.find(streamedMark) != std::string::npos);
  // Only the low byte of the flags counts: 1 hands nothing over, 0x100 is 0, and another value is refused.
  const std::string unstreamedMark = Mark(object, kMarkedLength + 2);
  std::string nothing;
  HOST_CHECK(logfile->QSA_Logfile_Stream(CollectText, &nothing, 1) == kOk && nothing.empty());
  HOST_CHECK(logfile->QSA_Logfile_Stream(CollectText, &nothing, 2) == kInvalidArgument && nothing.empty());
  std::string highFlags;
  HOST_CHECK(logfile->QSA_Logfile_Stream(CollectText, &highFlags, 0x100) == kOk);
  HOST_CHECK(highFlags.find(unstreamedMark) != std::string::npos);

  const std::string marked = Mark(object, kMarkedLength + 1);
  const fs::path folder = DriveC() / "exported";
  fs::create_directories(folder);
  HOST_CHECK(logfile->QSA_Logfile_Save(WindowsName(folder / "saved.txt").c_str(), 0) == kOk);
  HOST_CHECK(!fs::exists(folder / "saved.txt"));
  HOST_CHECK(fs::exists(folder / "saved.CRP"));
  const std::string plain = OpenedBy7z(folder / "saved.CRP");
  HOST_CHECK(!plain.empty());
  HOST_CHECK(plain.find(marked) != std::string::npos);
  // Encrypted: the saved file itself does not show the line.
  HOST_CHECK(ReadBytes(folder / "saved.CRP").find(marked) == std::string::npos);
  HOST_CHECK(logfile->QSA_Logfile_Save(nullptr, 0) == kInvalidArgument);
  HOST_CHECK(logfile->QSA_Logfile_Save(u"", 0) == kInvalidArgument);
}

}  // namespace

void RunLogfile(const CaseArguments& arguments) {
  // The ring buffer takes the scope lines of the host's calls too.
  WriteOverrides("logging*ringbufloglevel=7\n");
  WithCentralPart<IRkQsaGetLogfile>(arguments, IID_IRkQsaGetLogfile, "IRkQsaGetLogfile",
                                    [](IRkQsaGetLogfile* logfile, IRkQsa* object) { DriveLogfile(object, logfile); });
}

}  // namespace hostexports
