// Shared pieces of the settings tests: an application with the settings store and the logger whose registry
// profile lives below a temporary ORVEK_ROOT, ini files below its drive C:, and the lines of the ring buffer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MfcTestPrint.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageBox.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/RkLogger.h"
#include "support/TempRoot.h"

namespace settingstest {

// The profile is HKEY_CURRENT_USER\Software\OrvekTest\SettingsTest.
class SettingsApp : public CWinApp, public RkIniParser, public CRkLogger {
 public:
  SettingsApp() : CWinApp(u"SettingsTest") { SetRegistryKey(u"OrvekTest"); }
};

inline std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

inline std::string LinuxPath(const CString& windowsPath) {
  const platform::LinuxPath mapped = platform::MapToLinux(windowsPath.GetString());
  EXPECT_TRUE(mapped) << "no Linux path for " << Utf16ToUtf8(Text(windowsPath));
  return mapped.path;
}

// C:\settings\<name>, not created.
inline CString IniPath(const std::string& name) { return CString(u"C:\\settings\\") + Utf8ToUtf16(name).c_str(); }

// Writes the file (and its folders) and returns its Windows path; WriteIniFile writes C:\settings\<name>.
inline CString WriteIniFileAt(const CString& windowsPath, const std::string& text) {
  const std::filesystem::path path = LinuxPath(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return windowsPath;
}
inline CString WriteIniFile(const std::string& name, const std::string& text) {
  return WriteIniFileAt(IniPath(name), text);
}

inline std::string ReadFile(const CString& windowsPath) {
  std::ifstream in(LinuxPath(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file that no ini function can read or write: larger than the ini layer takes.
inline CString WriteOversizedFile(const std::string& name) {
  const CString path = WriteIniFile(name, "");
  std::filesystem::resize_file(LinuxPath(path), 17 * 1024 * 1024);
  return path;
}

// Answers every message box with OK and keeps its text, type and caption.
class BoxRecorder {
 public:
  struct Box {
    std::u16string text;
    UINT type;
    std::u16string caption;
  };
  BoxRecorder() {
    m_previous = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string caption, UINT type) {
      boxes.push_back({std::move(text), type, std::move(caption)});
      return IDOK;
    });
  }
  ~BoxRecorder() { platform::SetMessageBoxResponder(m_previous); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<Box> boxes;

 private:
  platform::MessageBoxResponder m_previous;
};

// Every line of the ring buffer, which is left empty.
inline std::vector<std::u16string> TakeRingLines(CRkLogger& logger) {
  std::u16string text;
  logger.GetRingBuffer().ReadAll(
      [](LPCWSTR chars, UINT count, void* context) { static_cast<std::u16string*>(context)->append(chars, count); },
      &text);
  std::vector<std::u16string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find(u"\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::u16string::npos) break;
    start = end + 2;
  }
  return lines;
}

// The text of each line behind its prefix and tabs, for the lines of the level.
inline std::vector<std::u16string> TextsAtLevel(const std::vector<std::u16string>& lines,
                                                std::u16string_view levelName) {
  std::vector<std::u16string> texts;
  for (const std::u16string& line : lines) {
    if (line.size() < 22 || line.compare(11, levelName.size(), levelName) != 0) continue;
    const size_t ids = line.find(u']');
    size_t pos = ids == std::u16string::npos ? line.size() : ids + 1;
    while (pos < line.size() && line[pos] == u'\t') ++pos;
    texts.push_back(line.substr(pos));
  }
  return texts;
}

}  // namespace settingstest
