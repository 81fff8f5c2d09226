// The account record's round trip as a host drives it: written, read back (also after the library was unloaded and
// loaded again, so from the registry profile below the run's root, where no text is kept plain), kept apart per
// service alias, supplied and saved by the host, deleted; a record whose size field is too small is refused and
// leaves what is stored alone.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FakeHost.h"
#include "HostCases.h"
#include "HostCheck.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkUserData.h"

namespace hostexports {

namespace {

// ReadUserData's flags: only the registry is read; the host is asked first.
constexpr DWORD kNeverAskHost = 1;
constexpr DWORD kAskHostFirst = 2;

struct AccountTexts {
  std::u16string userName, password, additional, clientId;
};

TUserAccount Record(const AccountTexts& texts) {
  TUserAccount account{};
  account.cbSize = sizeof account;
  SetField(account.userName, sizeof account.userName, texts.userName);
  SetField(account.password, sizeof account.password, texts.password);
  SetField(account.additional, sizeof account.additional, texts.additional);
  SetField(account.clientId, sizeof account.clientId, texts.clientId);
  return account;
}

// The stored account of the alias, read without asking the host; empty texts when none is stored.
AccountTexts Stored(IRkUserData* userData, CountingHost& host, const WCHAR* alias) {
  TUserAccount account = Record({});
  const HRESULT read = userData->ReadUserData(&host, &account, 0, alias, nullptr, kNeverAskHost);
  HOST_CHECK(read == kOk || read == kFalse);
  if (read != kOk) return {};
  return {FieldText(account.userName, sizeof account.userName), FieldText(account.password, sizeof account.password),
          FieldText(account.additional, sizeof account.additional),
          FieldText(account.clientId, sizeof account.clientId)};
}

bool Same(const AccountTexts& a, const AccountTexts& b) {
  const bool same =
      a.userName == b.userName && a.password == b.password && a.additional == b.additional && a.clientId == b.clientId;
  if (!same) {
    std::fprintf(stderr, "account '%s' '%s' '%s' '%s' where '%s' '%s' '%s' '%s' was due\n", Narrow(a.userName).c_str(),
                 Narrow(a.password).c_str(), Narrow(a.additional).c_str(), Narrow(a.clientId).c_str(),
                 Narrow(b.userName).c_str(), Narrow(b.password).c_str(), Narrow(b.additional).c_str(),
                 Narrow(b.clientId).c_str());
  }
  return same;
}

// Whether any file below the folder holds the text, as UTF-8 or as UTF-16.
bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text) {
  std::string wide;
  for (char c : text) wide += {c, '\0'};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos) return true;
  }
  return false;
}

const AccountTexts kFirst = {u"first.user", u"Pw-7f3kQ9zX", u"extra data", u"client-0001"};
const AccountTexts kAliased = {u"aliased.user", u"Pw-Aliased55", u"", u"client-0002"};

// Before anything is stored: a read from the registry alone finds nothing and leaves the record as it was, and an
// account the host supplies without asking to save it is handed over but not stored.
void ReadBeforeWrite(IRkUserData* userData, CountingHost& host) {
  TUserAccount untouched = Record({u"as given", u"kept", u"", u""});
  HOST_CHECK(userData->ReadUserData(&host, &untouched, 0, nullptr, nullptr, kNeverAskHost) == kFalse);
  HOST_CHECK(FieldText(untouched.userName, sizeof untouched.userName) == u"as given");
  HOST_CHECK(FieldText(untouched.password, sizeof untouched.password) == u"kept");
  host.offersAccount = true;
  host.account.userName = u"unsaved.user";
  host.account.password = u"Pw-Unsaved99";
  host.account.saves = 0;
  TUserAccount account = Record({});
  HOST_CHECK(userData->ReadUserData(&host, &account, 0, nullptr, nullptr, 0) == kOk);
  HOST_CHECK(FieldText(account.userName, sizeof account.userName) == u"unsaved.user");
  host.offersAccount = false;
  HOST_CHECK(Stored(userData, host, nullptr).userName.empty());
}

void WriteAndRead(IRkUserData* userData, CountingHost& host, std::u16string& alias) {
  ReadBeforeWrite(userData, host);
  TUserAccount account = Record(kFirst);
  HOST_CHECK(userData->WriteUserData(&host, &account, nullptr) == kOk);
  HOST_CHECK(Same(Stored(userData, host, nullptr), kFirst));

  WCHAR aliasBuffer[64] = {};
  // Id 3 is a service with an account of its own.
  HOST_CHECK(userData->GetServiceAlias(3, aliasBuffer, 64) == kOk && aliasBuffer[0] != 0);
  for (DWORD unknown : {0u, 20u, 9999u}) HOST_CHECK(userData->GetServiceAlias(unknown, aliasBuffer, 64) == kFail);
  userData->GetServiceAlias(3, aliasBuffer, 64);
  alias = aliasBuffer;
  account = Record(kAliased);
  HOST_CHECK(userData->WriteUserData(&host, &account, alias.c_str()) == kOk);
  HOST_CHECK(Same(Stored(userData, host, alias.c_str()), kAliased));
  HOST_CHECK(Same(Stored(userData, host, nullptr), kFirst));
  // The album service's two aliases share one account.
  const AccountTexts album = {u"album.user", u"Pw-Album123", u"", u"client-0003"};
  account = Record(album);
  HOST_CHECK(userData->WriteUserData(&host, &account, u"datalink") == kOk);
  HOST_CHECK(Same(Stored(userData, host, u"qsa"), album));

  // A size field short of the record is refused, and the stored account stays.
  TUserAccount small = Record({u"intruder", u"overwritten", u"", u""});
  small.cbSize = sizeof small - 1;
  HOST_CHECK(userData->WriteUserData(&host, &small, nullptr) == kInvalidArgument);
  HOST_CHECK(userData->ReadUserData(&host, &small, 0, nullptr, nullptr, kNeverAskHost) == kInvalidArgument);
  small.cbSize = 0;
  HOST_CHECK(userData->WriteUserData(&host, &small, nullptr) == kInvalidArgument);
  HOST_CHECK(userData->WriteUserData(&host, nullptr, nullptr) == kInvalidArgument);
  HOST_CHECK(Same(Stored(userData, host, nullptr), kFirst));
}

void ReadAfterReload(IRkUserData* userData, CountingHost& host, const std::u16string& alias) {
  HOST_CHECK(Same(Stored(userData, host, nullptr), kFirst));
  HOST_CHECK(Same(Stored(userData, host, alias.c_str()), kAliased));

  // The host supplies the account and has it saved; what is read back afterwards comes from the registry.
  const AccountTexts fromHost = {u"host.user", u"Pw-FromHost1", u"", u""};
  host.offersAccount = true;
  host.account.userName = fromHost.userName;
  host.account.password = fromHost.password;
  host.account.saves = 1;
  TUserAccount account = Record({});
  const int asked = host.account.asked;
  HOST_CHECK(userData->ReadUserData(&host, &account, 0, nullptr, nullptr, kAskHostFirst) == kOk);
  HOST_CHECK(host.account.asked == asked + 1);
  HOST_CHECK(FieldText(account.userName, sizeof account.userName) == fromHost.userName &&
             FieldText(account.password, sizeof account.password) == fromHost.password);
  host.offersAccount = false;
  const AccountTexts stored = Stored(userData, host, nullptr);
  HOST_CHECK(stored.userName == fromHost.userName && stored.password == fromHost.password);

  HOST_CHECK(userData->DeleteUserData(&host, nullptr) == kOk);
  TUserAccount none = Record({});
  HOST_CHECK(userData->ReadUserData(&host, &none, 0, nullptr, nullptr, kNeverAskHost) == kFalse);
  HOST_CHECK(Same(Stored(userData, host, alias.c_str()), kAliased));
}

}  // namespace

void RunUserData(const CaseArguments& arguments) {
  CountingHost host;
  std::u16string alias;
  WithUserData(arguments, [&](IRkUserData* userData) { WriteAndRead(userData, host, alias); });
  // Scrambled in the profile: no password is kept as plain text in any file below the root.
  HOST_CHECK(!AnyFileHolds(RunRoot(), Narrow(kFirst.password)));
  HOST_CHECK(!AnyFileHolds(RunRoot(), Narrow(kAliased.password)));
  WithUserData(arguments, [&](IRkUserData* userData) { ReadAfterReload(userData, host, alias); });
  HOST_CHECK(host.Balanced());
}

}  // namespace hostexports
