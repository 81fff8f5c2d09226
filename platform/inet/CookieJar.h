// The process's cookie jar: cookies from Set-Cookie answers and InternetSetCookieW, handed to the requests whose
// server, path and scheme they match (RFC 6265). The jar is shared by every session and thread; it has caps on
// the number of cookies in all and per domain and on the size of one cookie, and dropping the oldest makes room.
// A jar of its own (a browser view's profile) can be given to a session; that session's requests use it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/WinInetTypes.h"

namespace platform::inet {

struct CookieTarget {
  // Lower-case server name.
  std::string host;
  std::string path;
  bool secure = false;
};

class CookieJar {
 public:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool hostOnly = true;
    bool secure = false;
    bool httpOnly = false;
    std::optional<int64_t> expires;
    uint64_t order = 0;
  };

  static constexpr size_t kMaxCookies = 3000;
  static constexpr size_t kMaxCookiesPerDomain = 50;
  // The longest name and value together.
  static constexpr size_t kMaxCookieBytes = 4096;

  static CookieJar& Instance();

  // Takes a Set-Cookie value received from target; false when it is refused (malformed, too long, a Domain that
  // does not cover the server or names a top-level domain, a Secure cookie from a plain connection, or HttpOnly when
  // httpOnlyAllowed is false). A cookie whose expiry lies in the past removes the stored one.
  bool Store(const CookieTarget& target, std::string_view setCookie, bool httpOnlyAllowed);
  // The Cookie header value for a request to target ("name=value; name2=value2", longer paths first), empty when
  // none matches.
  std::string HeaderFor(const CookieTarget& target, bool includeHttpOnly);
  // Drops the cookies without an expiry date, as at the end of a browser session.
  void EndSession();
  // The cookies with an expiry date still ahead, oldest first: what a browser profile keeps.
  std::vector<Cookie> PersistentCookies();
  // Adds kept cookies (oldest first) under the caps; expired ones are left out.
  void Restore(std::vector<Cookie> cookies);

 private:
  void DropExpiredLocked(int64_t now);
  void MakeRoomLocked(const std::string& domain);

  // Guards cookies_ and nextOrder_.
  std::mutex lock_;
  std::vector<Cookie> cookies_;
  uint64_t nextOrder_ = 0;
};

// Gives the session handle (InternetOpenW) a jar its requests use in place of the process's; false for a handle
// that is no open session. A null jar puts the session back on the process's.
bool SetSessionCookieJar(HINTERNET session, std::shared_ptr<CookieJar> jar);

}  // namespace platform::inet
