/*
 * Keeps one log-in tied to the object's lifetime and turns failed results into exceptions. The
 * constructor logs in and then loads the tree, and the log-out happens once, through Logout or
 * else the destructor.
 */
#include "AlbumSession.h"

#include "WideText.h"

namespace qsahost {

namespace {
constexpr DWORD kErrorTextSize = 512;
}  // namespace

AlbumSession::AlbumSession(IRkQsa* central, HostCallbacks& host, const std::string& url, const std::string& login,
                           const std::string& password)
    : m_albums(InterfaceRef<IRkQsaSyncInfo>::Query(central, IID_IRkQsaSyncInfo, "its album interface")),
      m_host(host) {
  Check(m_albums->Login(host.Unknown(), Wide(url).c_str(), Wide(login).c_str(), Wide(password).c_str()),
        "logging in as " + login);
  m_loggedIn = true;
  // The client finds every folder, album and media item it is asked about in the tree it has loaded.
  DWORD folders = 0;
  Check(m_albums->LoadFolderTree(&folders), "loading the folder tree");
}

AlbumSession::~AlbumSession() {
  // A move copies m_loggedIn, so the pointer is tested as well. The result is ignored because a
  // destructor must not throw.
  if (m_loggedIn && m_albums.Get() != nullptr) m_albums->Logout();
}

void AlbumSession::Check(HRESULT result, const std::string& what) const {
  if (result >= 0) return;
  DWORD errorId = 0;
  WCHAR text[kErrorTextSize] = {};
  std::string detail;
  if (m_albums->GetLastError(&errorId, text, kErrorTextSize) >= 0 && (errorId != 0 || text[0] != 0)) {
    detail = "service error " + std::to_string(errorId);
    if (text[0] != 0) detail += ": " + Narrow(text);
  }
  throw HostError(result, what, detail);
}

void AlbumSession::Logout() {
  // Cleared first, so that if Check throws, the destructor does not log out a second time.
  m_loggedIn = false;
  Check(m_albums->Logout(), "logging out");
}

}  // namespace qsahost
