#include "platform/inet/CookieFile.h"

#include <charconv>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/fs/FileManagement.h"
#include "platform/kernel/Handle.h"
#include "platform/system/DebugOutput.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace platform::inet {

namespace {

// The first line of every cookie file; another one is not ours.
constexpr std::string_view kFileHeader = "orvek-cookies 1";
constexpr char kSeparator = '\t';

// Tabs, line breaks and the escape sign itself are written as %XX, so that a field never splits a line.
std::string Escaped(std::string_view field) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : field) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '%' || c == kSeparator || c == '\n' || c == '\r') {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= field.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// name, value, domain, path, flags ("h" host only, "s" secure, "o" HttpOnly, or "-"), expiry in Unix seconds.
std::optional<CookieJar::Cookie> ParseLine(std::string_view line) {
  const std::vector<std::string_view> fields = Split(line, kSeparator);
  if (fields.size() != 6) return std::nullopt;
  CookieJar::Cookie cookie;
  std::optional<std::string> name = Unescaped(fields[0]);
  std::optional<std::string> value = Unescaped(fields[1]);
  std::optional<std::string> domain = Unescaped(fields[2]);
  std::optional<std::string> path = Unescaped(fields[3]);
  if (!name || !value || !domain || !path || name->empty() || domain->empty() || path->empty() ||
      path->front() != '/' || name->size() + value->size() > CookieJar::kMaxCookieBytes) {
    return std::nullopt;
  }
  cookie.name = std::move(*name);
  cookie.value = std::move(*value);
  cookie.domain = std::move(*domain);
  cookie.path = std::move(*path);
  cookie.hostOnly = false;
  if (fields[4] != "-") {
    for (const char flag : fields[4]) {
      if (flag == 'h') {
        cookie.hostOnly = true;
      } else if (flag == 's') {
        cookie.secure = true;
      } else if (flag == 'o') {
        cookie.httpOnly = true;
      } else {
        return std::nullopt;
      }
    }
  }
  int64_t expires = 0;
  const std::string_view digits = fields[5];
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), expires);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  cookie.expires = expires;
  return cookie;
}

// Closes the file when it goes.
struct FileCloser {
  HANDLE file;
  ~FileCloser() { CloseHandle(file); }
};

void ReportBroken(const std::u16string& path, const char16_t* why) {
  OutputDebugStringW((u"Cookie file " + path + u" " + why + u": its cookies are not used\n").c_str());
}

// The file's bytes; nullopt when it cannot be read or passes the cap (why says which), empty when it is missing.
std::optional<std::string> ReadCapped(const std::u16string& path, const char16_t** why) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::string();
    *why = u"cannot be read";
    return std::nullopt;
  }
  const FileCloser closer{file};
  std::string bytes;
  char chunk[16 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, chunk, sizeof(chunk), &read, nullptr)) {
      *why = u"cannot be read";
      return std::nullopt;
    }
    if (read == 0) break;
    if (bytes.size() + read > kMaxCookieFileBytes) {
      *why = u"is too long";
      return std::nullopt;
    }
    bytes.append(chunk, read);
  }
  return bytes;
}

bool WriteAll(const std::u16string& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const FileCloser closer{file};
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file);
}

}  // namespace

std::optional<std::vector<CookieJar::Cookie>> ParseCookieFile(std::string_view text) {
  std::vector<CookieJar::Cookie> cookies;
  if (text.empty()) return cookies;
  std::vector<std::string_view> lines = Split(text, '\n');
  if (lines.front() != kFileHeader) return std::nullopt;
  if (lines.back().empty()) lines.pop_back();
  for (size_t i = 1; i < lines.size(); ++i) {
    std::optional<CookieJar::Cookie> cookie = ParseLine(lines[i]);
    if (!cookie) return std::nullopt;
    cookies.push_back(std::move(*cookie));
  }
  return cookies;
}

std::string FormatCookieFile(const std::vector<CookieJar::Cookie>& cookies) {
  std::string text = std::string(kFileHeader) + "\n";
  for (const CookieJar::Cookie& cookie : cookies) {
    if (!cookie.expires) continue;
    std::string flags =
        std::string(cookie.hostOnly ? "h" : "") + (cookie.secure ? "s" : "") + (cookie.httpOnly ? "o" : "");
    if (flags.empty()) flags = "-";
    text += Escaped(cookie.name) + kSeparator + Escaped(cookie.value) + kSeparator + Escaped(cookie.domain) +
            kSeparator + Escaped(cookie.path) + kSeparator + flags + kSeparator + std::to_string(*cookie.expires) +
            "\n";
  }
  return text;
}

std::shared_ptr<CookieJar> LoadCookieFile(const std::u16string& path) {
  auto jar = std::make_shared<CookieJar>();
  const char16_t* why = u"";
  const std::optional<std::string> bytes = ReadCapped(path, &why);
  if (!bytes) {
    ReportBroken(path, why);
    return jar;
  }
  std::optional<std::vector<CookieJar::Cookie>> cookies = ParseCookieFile(*bytes);
  if (!cookies) {
    ReportBroken(path, u"is broken");
    return jar;
  }
  jar->Restore(std::move(*cookies));
  return jar;
}

bool SaveCookieFile(const std::u16string& path, CookieJar& jar) {
  const std::u16string fresh = path + u".new";
  if (!WriteAll(fresh, FormatCookieFile(jar.PersistentCookies()))) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::inet
