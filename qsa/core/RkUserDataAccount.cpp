// The account operations of the user data: the record read from and written to the registry, scrambled with the
// user's key, the host asked when nothing is stored, and the account deleted.
#include <cstring>
#include <iterator>

#include "platform/com/ComPtr.h"
#include "platform/registry/Registry.h"
#include "platform/types/ErrorCodes.h"
#include "qsa/base/Registry.h"
#include "qsa/base/SystemFacts.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/core/RkScrambleKey.h"
#include "qsa/core/RkUserData.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// A field is stored at its full width, padding included, so the size of a stored value tells wide
// text from 8-bit text.
constexpr DWORD kFieldBytes = kUserDataTextChars * sizeof(WCHAR);
// A value of this size is 8-bit text of the system code page.
constexpr DWORD kAnsiFieldBytes = kUserDataTextChars;
// The bytes of the record the host callback exchanges: all but the reserved word.
constexpr DWORD kHostRecordBytes = offsetof(TUserAccount, reserved);

// The value names of userName, password, additional and clientId, in the order they are read and written; clientId
// last, as it may be missing.
constexpr const WCHAR* kAccountValues[] = {
    u"{1EA0D72D-B1A0-4faf-A377-9A17F19A38FF}",
    u"{92F76778-FA0F-487c-AE43-6DE537FF22DF}",
    u"{74F99381-0024-402a-BDC3-77733FAE4B60}",
    u"{CDEA1E68-F7CF-498b-9562-FE6FE07A40AF}",
};
// Position of the client id in kAccountValues and in FieldOf; the two orders must stay the same.
constexpr int kClientIdValue = 3;

// The index must be 0 to 3 and is not checked. The order matches kAccountValues, so one index
// picks both the field and its value name.
WCHAR* FieldOf(TUserAccount& record, int index) {
  WCHAR* fields[] = {record.userName, record.password, record.additional, record.clientId};
  return fields[index];
}

const WCHAR* FieldOf(const TUserAccount& record, int index) { return FieldOf(const_cast<TUserAccount&>(record), index); }

// The field's text up to its terminator, never past the field.
CString FieldText(const WCHAR* field) {
  // Data from a caller or the registry may fill the field without a terminator, so the length is
  // bounded here and passed explicitly.
  int length = 0;
  while (length < kUserDataTextChars && field[length] != u'\0') ++length;
  return CString(field, length);
}

// Clears the field and copies at most 511 characters; an empty text leaves the field as it was.
void CopyIntoField(WCHAR* field, const CString& text) {
  // The count includes the terminator, hence count - 1 characters are copied; the terminator
  // itself comes from the cleared field.
  const int count = PrepareBufferForString(field, kFieldBytes, text);
  if (count > 0) std::memcpy(field, text.GetString(), (count - 1) * sizeof(WCHAR));
}

// Scrambling and unscrambling are one XOR with the key's low bytes.
void Scramble(BYTE* bytes, DWORD size, const CString& key) {
  // The key repeats over the bytes: with a 4-character key, byte 5 uses character 1. The key must
  // not be empty, as its length is the divisor; callers check that first. Running it twice with
  // the same key restores the bytes.
  for (DWORD i = 0; i < size; ++i) bytes[i] ^= static_cast<BYTE>(key[static_cast<int>(i % key.GetLength())] & 0xFF);
}

// Closes a registry key when the scope ends.
class CRegKeyScope {
 public:
  CRegKeyScope() = default;
  ~CRegKeyScope() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  // A copy would close the same handle a second time.
  CRegKeyScope(const CRegKeyScope&) = delete;
  CRegKeyScope& operator=(const CRegKeyScope&) = delete;
  // Meant to be filled once per object; a second open through it would overwrite the first handle
  // without closing it.
  PHKEY Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

enum class EValueRead { kMissing, kDamaged, kText };

// One scrambled text value: kMissing when absent, kDamaged when empty or not binary, else its text (empty for a
// size that is neither form).
EValueRead ReadTextValue(HKEY key, const WCHAR* name, const CString& scrambleKey, CString& text) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  const LSTATUS asked = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // Kept apart from damage because the caller can replace a missing client id, while a damaged one
  // fails the whole read.
  if (asked == ERROR_FILE_NOT_FOUND) return EValueRead::kMissing;
  const bool binary = type == REG_BINARY || type == REG_RESOURCE_LIST || type == REG_FULL_RESOURCE_DESCRIPTOR;
  if (asked != ERROR_SUCCESS || size == 0 || !binary) return EValueRead::kDamaged;
  text.Empty();
  // Any other size yields empty text instead of damage; CopyIntoField then leaves the record's
  // field as the caller passed it.
  if (size != kFieldBytes && size != kAnsiFieldBytes) return EValueRead::kText;
  BYTE bytes[kFieldBytes] = {};
  // The size goes in as the first query reported it, so a value that has grown since then fails
  // here instead of being read in part.
  if (RegQueryValueExW(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return EValueRead::kDamaged;
  Scramble(bytes, size, scrambleKey);
  if (size == kFieldBytes) {
    WCHAR chars[kUserDataTextChars] = {};
    std::memcpy(chars, bytes, kFieldBytes);
    text = FieldText(chars);
  } else {
    // Unscrambled bytes need not contain a zero, so the last one is forced before the buffer is
    // read as a string.
    bytes[kAnsiFieldBytes - 1] = 0;
    text = CString(reinterpret_cast<const char*>(bytes));
  }
  return EValueRead::kText;
}

BOOL WriteScrambledField(const CString& keyPath, const WCHAR* valueName, const WCHAR* field, const CString& scrambleKey) {
  BYTE bytes[kFieldBytes] = {};
  // All of the field is written, zeros after the text too, because ReadTextValue recognises wide
  // text by this exact size.
  std::memcpy(bytes, field, kFieldBytes);
  Scramble(bytes, kFieldBytes, scrambleKey);
  CRegKeyScope key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.GetString(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      key.Out(), nullptr) != ERROR_SUCCESS) {
    return FALSE;
  }
  return RegSetValueExW(key.Get(), valueName, 0, REG_BINARY, bytes, kFieldBytes) == ERROR_SUCCESS;
}

// With mode 1 and a non-empty key, the user name, password and additional text are XORed with the
// caller's key over their whole width; the client id stays plain. The caller gets the texts back
// with the same XOR. Until then they must not be handled as terminated strings, since a byte equal
// to its key byte becomes zero and the padding does not stay zero.
void ApplyCallerKey(TUserAccount& record, DWORD mode, const WCHAR* key) {
  const CString keyText(key != nullptr ? key : u"");
  if (mode != 1 || keyText.IsEmpty()) return;
  for (int index = 0; index < 3; ++index) Scramble(reinterpret_cast<BYTE*>(FieldOf(record, index)), kFieldBytes, keyText);
}

BOOL HasText(const WCHAR* field) { return field[0] != u'\0'; }

}  // namespace

BOOL CRkUserData::ReadAccountRecord(TUserAccount* record, const WCHAR* alias) {
  const CString scrambleKey = CRkScrambleKey::Get();
  // An empty key means nothing can be unscrambled, and Scramble could not run with it.
  if (record == nullptr || scrambleKey.IsEmpty()) return FALSE;
  const CString keyPath = BuildAccountKey(alias);
  CRegKeyScope key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.GetString(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return FALSE;
  // The values are collected in a copy that replaces the record after the last one succeeds. If
  // the password is missing, the user name already read is thrown away with the copy.
  TUserAccount read = *record;
  for (int index = 0; index < static_cast<int>(std::size(kAccountValues)); ++index) {
    CString text;
    const EValueRead result = ReadTextValue(key.Get(), kAccountValues[index], scrambleKey, text);
    const bool isClientId = index == kClientIdValue;
    // An account stored without a client id gets one during this read; the other three values have
    // no substitute.
    if (result == EValueRead::kMissing && isClientId) text = MakeClientId(keyPath, scrambleKey);
    if (result == EValueRead::kDamaged || (result == EValueRead::kMissing && !isClientId)) return FALSE;
    CopyIntoField(FieldOf(read, index), text);
  }
  *record = read;
  return TRUE;
}

CString CRkUserData::MakeClientId(const CString& keyPath, const CString& scrambleKey) {
  const CString made = CRkScrambleKey::NewGuidText();
  if (made.IsEmpty()) return CString();
  WCHAR field[kUserDataTextChars] = {};
  CopyIntoField(field, made);
  // A failed write is only logged and the new id is still returned, so the current read succeeds
  // and the next one makes another id.
  if (!WriteScrambledField(keyPath, kAccountValues[kClientIdValue], field, scrambleKey)) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"UserData: the client id of %s cannot be stored", keyPath);
  }
  return made;
}

BOOL CRkUserData::WriteAccountRecord(const TUserAccount* record, const WCHAR* alias) {
  const CString scrambleKey = CRkScrambleKey::Get();
  if (record == nullptr || scrambleKey.IsEmpty()) return FALSE;
  // Starting from zeros and copying each text only up to its terminator keeps leftovers behind the
  // caller's texts out of the registry.
  TUserAccount local{};
  local.cbSize = sizeof local;
  for (int index = 0; index < 4; ++index) CopyIntoField(FieldOf(local, index), FieldText(FieldOf(*record, index)));
  const CString keyPath = BuildAccountKey(alias);
  for (int index = 0; index < 4; ++index) {
    if (!WriteScrambledField(keyPath, kAccountValues[index], FieldOf(local, index), scrambleKey)) {
      LogPrintf(g_pBasicLog, LOG_ERR, u"UserData: the account of %s cannot be stored", keyPath);
      return FALSE;
    }
  }
  return TRUE;
}

HRESULT STDMETHODCALLTYPE CRkUserData::ReadUserData(IUnknown* host, TUserAccount* record, DWORD mode,
                                                    const WCHAR* alias, const WCHAR* key, DWORD flags) {
  // Stored before the checks, so a rejected call also updates the host. The call below passes
  // m_host, which lets a null host fall back on the one given earlier.
  StoreHost(host);
  // The size is a precondition for ReadAccount, which clears and refills a whole TUserAccount in
  // the caller's memory.
  if (record == nullptr || record->cbSize < sizeof(TUserAccount)) return E_INVALIDARG;
  return ReadAccount(m_host, record, mode, alias, key, flags);
}

HRESULT CRkUserData::ReadAccount(IUnknown* host, TUserAccount* record, DWORD mode, const WCHAR* alias,
                                 const WCHAR* key, DWORD flags) {
  // The registry comes first unless kAskHostFirst is set. With both flags (0x3) neither source is
  // used and the result is S_FALSE.
  if ((flags & kAskHostFirst) == 0 && ReadAccountRecord(record, alias)) {
    ApplyCallerKey(*record, mode, key);
    return S_OK;
  }
  if ((flags & kNeverAskHost) != 0) return S_FALSE;
  // The host works on a copy, so the caller's record stays as it was when the host offers no
  // account or its callback fails.
  TUserAccount local{};
  local.cbSize = kHostRecordBytes;
  std::memcpy(&local, record, kHostRecordBytes);
  BOOL save = FALSE;
  const HRESULT asked = AskHostForAccount(host, &local, alias, save);
  if (asked != S_OK) return asked;
  const CString productId = GetWindowsProductId();
  // The Windows product id takes precedence over a client id the host filled in; without one the
  // host's text stays.
  if (!productId.IsEmpty()) CopyIntoField(local.clientId, productId);
  // The clearing below wipes cbSize too, so the caller's value is kept here and put back
  // afterwards.
  const DWORD callerSize = record->cbSize;
  std::memset(record, 0, sizeof(TUserAccount));
  std::memcpy(record, &local, kHostRecordBytes);
  record->cbSize = callerSize;
  // What was saved is read back once, from the registry alone: a save that failed does not ask the host again.
  if (save && WriteAccountRecord(record, alias) && ReadAccountRecord(record, alias)) {
    ApplyCallerKey(*record, mode, key);
    return S_OK;
  }
  // Without a completed save, the record holds the host's answer and counts as an account when
  // both name and password are present; a name alone gives S_FALSE.
  return HasText(record->userName) && HasText(record->password) ? S_OK : S_FALSE;
}

HRESULT CRkUserData::AskHostForAccount(IUnknown* host, TUserAccount* record, const WCHAR* alias, BOOL& save) {
  if (host == nullptr) return S_FALSE;
  CComPtr<IRkQsaCB_UserAccount> account;
  if (FAILED(host->QueryInterface(IID_IRkQsaCB_UserAccount, reinterpret_cast<void**>(&account.p))) || !account) {
    return S_FALSE;
  }
  TServiceUrls urls{};
  urls.cbSize = sizeof urls;
  GetServiceURL(host, &urls, alias);
  // The result of GetServiceURL is not checked: on failure the addresses may stay empty, and the
  // title falls back on the service's name from the string table.
  if (urls.windowTitle[0] == u'\0') CopyIntoField(urls.windowTitle, GetServiceDisplayName(alias));
  const HRESULT called = account->QSA_GetUserAccount(record, &save, &urls);
  LogPrintf(g_pBasicLog, FAILED(called) ? LOG_ERR : LOG_DEBUG,
            u"*callback* QSA_GetUserAccount(this=0x%08lx) -> hres=0x%08lx, save=%ld", this, called, save);
  // Other success codes of the host become S_OK, because ReadAccount goes on only with exactly
  // that value.
  return FAILED(called) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE CRkUserData::WriteUserData(IUnknown* host, TUserAccount* record, const WCHAR* alias) {
  StoreHost(host);
  if (record == nullptr || record->cbSize < sizeof(TUserAccount)) return E_INVALIDARG;
  return WriteAccountRecord(record, alias) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkUserData::DeleteUserData(IUnknown* host, const WCHAR* alias) {
  StoreHost(host);
  const WCHAR* known = IdOf(alias) != 0 ? alias : u"";
  if (alias != nullptr) {
    return CRegistry::DeleteKeyOrValue(BuildAccountKey(known).GetString(), nullptr, HKEY_CURRENT_USER) ? S_OK : E_FAIL;
  }
  // Without an alias, the four account values are removed one by one, so the service keys below
  // the mandator's key stay.
  const CString keyPath = BuildAccountKey(nullptr);
  BOOL deleted = FALSE;
  for (const WCHAR* value : kAccountValues) {
    // The call stands before the || so that it runs for every value, even after one was deleted; a
    // single deletion is enough for S_OK.
    deleted = CRegistry::DeleteKeyOrValue(keyPath.GetString(), value, HKEY_CURRENT_USER) || deleted;
  }
  return deleted ? S_OK : E_FAIL;
}
