#include "platform/inet/CookieJar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/inet/HttpDate.h"
#include "platform/inet/InternetBuffers.h"
#include "platform/inet/UrlCrack.h"
#include "platform/inet/WinInet.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "platform/kernel/Clock.h"

namespace platform::inet {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int64_t NowSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>(platform::UnixTimeFromFileTime(now).tv_sec);
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

bool IsAddress(std::string_view host) {
  return host.find(':') != std::string_view::npos ||
         std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string DefaultPath(std::string_view requestPath) {
  const size_t slash = requestPath.rfind('/');
  if (requestPath.empty() || requestPath.front() != '/' || slash == 0) return "/";
  return std::string(requestPath.substr(0, slash));
}

bool DomainMatches(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
         host[host.size() - domain.size() - 1] == '.' && !IsAddress(host);
}

bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  return requestPath.substr(0, cookiePath.size()) == cookiePath &&
         (cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/');
}

}  // namespace

CookieJar& CookieJar::Instance() {
  static CookieJar jar;
  return jar;
}

bool CookieJar::Store(const CookieTarget& target, std::string_view setCookie, bool httpOnlyAllowed) {
  if (HasControl(setCookie)) return false;
  const int64_t now = NowSeconds();
  Cookie cookie;
  const size_t firstEnd = setCookie.find(';');
  const std::string_view pair = Trim(setCookie.substr(0, firstEnd));
  const size_t equals = pair.find('=');
  if (equals == std::string_view::npos) return false;
  cookie.name = std::string(Trim(pair.substr(0, equals)));
  cookie.value = std::string(Trim(pair.substr(equals + 1)));
  if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return false;
  cookie.domain = target.host;
  cookie.path = DefaultPath(target.path);
  std::optional<int64_t> maxAge;
  std::string_view attributes = firstEnd == std::string_view::npos ? std::string_view() : setCookie.substr(firstEnd + 1);
  while (!attributes.empty()) {
    const size_t end = attributes.find(';');
    const std::string_view attribute = Trim(attributes.substr(0, end));
    attributes = end == std::string_view::npos ? std::string_view() : attributes.substr(end + 1);
    const size_t sign = attribute.find('=');
    const std::string key = LowerAscii(Trim(attribute.substr(0, sign)));
    const std::string_view value = sign == std::string_view::npos ? std::string_view() : Trim(attribute.substr(sign + 1));
    if (key == "expires") {
      if (const std::optional<int64_t> date = ParseHttpDate(value)) cookie.expires = date;
    } else if (key == "max-age") {
      char* parsedEnd = nullptr;
      const std::string digits(value);
      const long long seconds = std::strtoll(digits.c_str(), &parsedEnd, 10);
      if (!digits.empty() && *parsedEnd == '\0') maxAge = seconds <= 0 ? now - 1 : now + seconds;
    } else if (key == "domain" && !value.empty()) {
      std::string domain = LowerAscii(value.front() == '.' ? value.substr(1) : value);
      if (domain != target.host && (domain.find('.') == std::string::npos || !DomainMatches(target.host, domain))) {
        return false;
      }
      cookie.domain = std::move(domain);
      cookie.hostOnly = false;
    } else if (key == "path" && !value.empty() && value.front() == '/') {
      cookie.path = std::string(value);
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    }
  }
  if (maxAge) cookie.expires = maxAge;
  if ((cookie.secure && !target.secure) || (cookie.httpOnly && !httpOnlyAllowed)) return false;

  std::lock_guard<std::mutex> guard(lock_);
  DropExpiredLocked(now);
  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&cookie](const Cookie& stored) {
    return stored.name == cookie.name && stored.domain == cookie.domain && stored.path == cookie.path;
  });
  if (same != cookies_.end()) {
    cookie.order = same->order;
    cookies_.erase(same);
  } else {
    cookie.order = nextOrder_++;
  }
  if (cookie.expires && *cookie.expires <= now) return true;
  MakeRoomLocked(cookie.domain);
  cookies_.push_back(std::move(cookie));
  return true;
}

std::string CookieJar::HeaderFor(const CookieTarget& target, bool includeHttpOnly) {
  const std::string path = target.path.empty() ? "/" : target.path;
  std::vector<const Cookie*> matching;
  std::lock_guard<std::mutex> guard(lock_);
  DropExpiredLocked(NowSeconds());
  for (const Cookie& cookie : cookies_) {
    const bool domainOk = cookie.hostOnly ? target.host == cookie.domain : DomainMatches(target.host, cookie.domain);
    if (!domainOk || !PathMatches(path, cookie.path) || (cookie.secure && !target.secure)) continue;
    if (cookie.httpOnly && !includeHttpOnly) continue;
    matching.push_back(&cookie);
  }
  std::sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    return a->path.size() != b->path.size() ? a->path.size() > b->path.size() : a->order < b->order;
  });
  std::string header;
  for (const Cookie* cookie : matching) {
    if (!header.empty()) header += "; ";
    header += cookie->name + "=" + cookie->value;
  }
  return header;
}

void CookieJar::EndSession() {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(cookies_, [](const Cookie& cookie) { return !cookie.expires.has_value(); });
}

std::vector<CookieJar::Cookie> CookieJar::PersistentCookies() {
  std::lock_guard<std::mutex> guard(lock_);
  DropExpiredLocked(NowSeconds());
  std::vector<Cookie> kept;
  for (const Cookie& cookie : cookies_) {
    if (cookie.expires) kept.push_back(cookie);
  }
  std::sort(kept.begin(), kept.end(), [](const Cookie& a, const Cookie& b) { return a.order < b.order; });
  return kept;
}

void CookieJar::Restore(std::vector<Cookie> cookies) {
  const int64_t now = NowSeconds();
  std::lock_guard<std::mutex> guard(lock_);
  for (Cookie& cookie : cookies) {
    if (cookie.name.empty() || (cookie.expires && *cookie.expires <= now)) continue;
    std::erase_if(cookies_, [&cookie](const Cookie& stored) {
      return stored.name == cookie.name && stored.domain == cookie.domain && stored.path == cookie.path;
    });
    cookie.order = nextOrder_++;
    MakeRoomLocked(cookie.domain);
    cookies_.push_back(std::move(cookie));
  }
}

void CookieJar::DropExpiredLocked(int64_t now) {
  std::erase_if(cookies_, [now](const Cookie& cookie) { return cookie.expires && *cookie.expires <= now; });
}

void CookieJar::MakeRoomLocked(const std::string& domain) {
  const auto oldest = [this](auto accept) {
    auto found = cookies_.end();
    for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
      if (accept(*it) && (found == cookies_.end() || it->order < found->order)) found = it;
    }
    return found;
  };
  const size_t inDomain = static_cast<size_t>(
      std::count_if(cookies_.begin(), cookies_.end(), [&domain](const Cookie& c) { return c.domain == domain; }));
  if (inDomain >= kMaxCookiesPerDomain) {
    cookies_.erase(oldest([&domain](const Cookie& c) { return c.domain == domain; }));
  }
  if (cookies_.size() >= kMaxCookies) cookies_.erase(oldest([](const Cookie&) { return true; }));
}

}  // namespace platform::inet

namespace {

// The server, path and scheme of an http or https URL; 0 or the error.
DWORD CookieTargetOf(LPCWSTR url, platform::inet::CookieTarget* target) {
  using namespace platform::inet;
  if (url == nullptr) return ERROR_INVALID_PARAMETER;
  UrlParts parts;
  if (const DWORD error = SplitUrl(url, &parts); error != ERROR_SUCCESS) return error;
  if (parts.scheme != INTERNET_SCHEME_HTTP && parts.scheme != INTERNET_SCHEME_HTTPS) {
    return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  }
  target->host = LowerAscii(Utf16ToUtf8(parts.host));
  target->path = parts.path.empty() ? std::string("/") : Utf16ToUtf8(parts.path);
  target->secure = parts.scheme == INTERNET_SCHEME_HTTPS;
  return ERROR_SUCCESS;
}

}  // namespace

BOOL InternetSetCookieW(LPCWSTR url, LPCWSTR cookieName, LPCWSTR cookieData) {
  using namespace platform::inet;
  CookieTarget target;
  if (const DWORD error = CookieTargetOf(url, &target); error != ERROR_SUCCESS) return Fail(error);
  if (cookieData == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string text = cookieName != nullptr && *cookieName != u'\0' ? std::u16string(cookieName) + u"=" : std::u16string();
  text += cookieData;
  if (!CookieJar::Instance().Store(target, WireFromWide(text), false)) return Fail(ERROR_INVALID_PARAMETER);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL InternetGetCookieW(LPCWSTR url, LPCWSTR, LPWSTR cookieData, LPDWORD size) {
  using namespace platform::inet;
  CookieTarget target;
  if (size == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (const DWORD error = CookieTargetOf(url, &target); error != ERROR_SUCCESS) return Fail(error);
  const std::string header = CookieJar::Instance().HeaderFor(target, false);
  if (header.empty()) return Fail(ERROR_NO_MORE_ITEMS);
  const std::u16string text = WideFromWire(header);
  if (cookieData == nullptr) {
    // Asked for the size only: that is a success with the bytes needed.
    *size = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    return TRUE;
  }
  return CopyStringOut(text, cookieData, size, SizeUnit::kChars, SizeUnit::kChars);
}
