// The account record in the registry: scrambled round trips, the caller's key, the client id, the forms of stored
// values, the account keys, the host's account and the alias table.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/registry/Registry.h"
#include "qsa/base/DataFolders.h"
#include "qsa/core/RkScrambleKey.h"
#include "qsa/core/RkUserDataTestSupport.h"

namespace {

using userdatatest::Account;
using userdatatest::EmptyAccount;
using userdatatest::FakeHost;
using userdatatest::UserDataTest;

// Accounts go in and out through m_data and are checked at both ends: the TUserAccount a read
// hands back, and the raw registry value or key file behind it. WriteRaw and Scrambled go round
// WriteUserData to plant values of other sizes and types, so both depend on the scramble key that
// CRkScrambleKey keeps. Where a host takes part, its fill function plays the user: it supplies the
// account and may set the save flag, which decides whether a later read finds a record. The
// fixture is built anew for each test, so no record carries over.
constexpr WCHAR kClientIdValue[] = u"{CDEA1E68-F7CF-498b-9562-FE6FE07A40AF}";
constexpr WCHAR kUserNameValue[] = u"{1EA0D72D-B1A0-4faf-A377-9A17F19A38FF}";

std::u16string Text(const WCHAR* field) { return std::u16string(field); }

// Uses EXPECT because ASSERT needs a void function. When stat fails, the zeroed status yields mode
// 0, so a comparison with 0600 fails as well. The mask drops the file type bits.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
  return status.st_mode & 0777;
}

// Writes a raw value into the account key of the alias.
void WriteRaw(const CString& key, const WCHAR* value, DWORD type, const std::string& bytes) {
  HKEY opened = nullptr;
  // Opens the key if it exists and creates it otherwise. A failing ASSERT leaves just this helper,
  // not the test that called it.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.GetString(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &opened, nullptr));
  // EXPECT lets the function go on to RegCloseKey after a failure. The size is the exact byte
  // count with no terminator added, so an empty string stores a value of zero bytes.
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(opened, value, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size())));
  RegCloseKey(opened);
}

// Builds a stored value by hand: narrow text, one byte per character, padded with zeros to size
// and then scrambled. The text must not be longer than size.
std::string Scrambled(const std::string& plain, size_t size) {
  std::string bytes(size, '\0');
  bytes.replace(0, plain.size(), plain);
  const CString key = CRkScrambleKey::Get();
  // The 38 key characters repeat over the value and give their low byte each, so byte 40 is XORed
  // with key[2]. The zero padding is scrambled too; a reader gets its end of text back only after
  // undoing the XOR.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] ^ (key[static_cast<int>(i % 38)] & 0xFF));
  return bytes;
}

TEST_F(UserDataTest, AccountComesBackFromTheRegistryAsWritten) {
  TUserAccount written = Account(u"anna", u"g\u00e9heim", u"extra", u"{client}");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"qsa"));
  TUserAccount read = EmptyAccount();
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &read, 0, u"qsa", nullptr, CRkUserData::kNeverAskHost));
  EXPECT_EQ(u"anna", Text(read.userName));
  EXPECT_EQ(u"g\u00e9heim", Text(read.password));
  EXPECT_EQ(u"extra", Text(read.additional));
  EXPECT_EQ(u"{client}", Text(read.clientId));
}

TEST_F(UserDataTest, CallerKeyXorsTheFirstThreeTexts) {
  TUserAccount written = Account(u"anna", u"pw", u"x", u"id");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"qsa"));
  TUserAccount read = EmptyAccount();
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &read, 1, u"qsa", u"k7", CRkUserData::kNeverAskHost));
  // The key works on bytes, not on characters: 'k' (0x6B) meets the low byte of 'a' (0x61) and
  // gives 0x0A, '7' (0x37) meets the high byte 0 and gives 0x37, so the first character reads
  // 0x370A.
  EXPECT_EQ(int{u'a' ^ u'k'} | 0x3700, int{read.userName[0]});
  // The client id is the fourth text and comes back plain although a key was passed.
  EXPECT_EQ(u"id", Text(read.clientId));
  TUserAccount plain = EmptyAccount();
  // The third argument decides whether the key counts: with 2 the name is plain even though the
  // same key is given.
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &plain, 2, u"qsa", u"k7", CRkUserData::kNeverAskHost));
  EXPECT_EQ(u"anna", Text(plain.userName));
}

TEST_F(UserDataTest, ValuesAreScrambledWithAKeyOnlyTheUserReads) {
  TUserAccount written = Account(u"anna", u"secret", u"x", u"id");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"qsa"));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, m_data.BuildAccountKey(u"qsa").GetString(), 0, KEY_READ, &key));
  BYTE raw[1024] = {};
  // The buffer holds exactly the 1024 bytes expected, so a larger stored value would make the
  // query fail with an error instead of being cut.
  DWORD size = sizeof raw;
  DWORD type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, kUserNameValue, nullptr, &type, raw, &size));
  RegCloseKey(key);
  EXPECT_EQ(REG_BINARY, type);
  EXPECT_EQ(1024u, size);
  // Eight bytes are the four UTF-16 units of the name, so this compares the start of the stored
  // value with the plain text.
  EXPECT_NE(0, std::memcmp(raw, u"anna", 8));
  const platform::LinuxPath keyFile = platform::MapToLinux(CRkScrambleKey::FilePath().GetString());
  ASSERT_TRUE(keyFile);
  EXPECT_EQ(0600u, ModeOf(keyFile.path));
  EXPECT_EQ(0600u, ModeOf(m_root.Path() + "/registry/user.db"));
  // Two calls must give the same key, because values scrambled with one key cannot be read with
  // another.
  const CString first = CRkScrambleKey::Get();
  EXPECT_EQ(38, first.GetLength());
  EXPECT_EQ(first, CRkScrambleKey::Get());
}

TEST_F(UserDataTest, MissingClientIdIsARandomGuidStoredOnce) {
  TUserAccount written = Account(u"anna", u"pw", u"x", u"id");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"qsa"));
  // Removes just the client id, so the record still counts as present and the read has to fill the
  // gap.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyValueW(HKEY_CURRENT_USER, m_data.BuildAccountKey(u"qsa").GetString(),
                                              kClientIdValue));
  TUserAccount first = EmptyAccount();
  TUserAccount second = EmptyAccount();
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &first, 0, u"qsa", nullptr, 1));
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &second, 0, u"qsa", nullptr, 1));
  EXPECT_EQ(38u, Text(first.clientId).size());
  // Equal ids show that the first read stored the one it made; otherwise the second read would
  // make another.
  EXPECT_EQ(Text(first.clientId), Text(second.clientId));
  // The scramble key is a text of 38 characters as well, so the length check alone would not
  // notice if it were handed out as the client id.
  EXPECT_NE(std::u16string(CRkScrambleKey::Get().GetString()), Text(first.clientId));
}

TEST_F(UserDataTest, StoredValueFormsDecideTheRead) {
  const CString key = m_data.BuildAccountKey(u"qsa");
  TUserAccount written = Account(u"anna", u"pw", u"x", u"id");
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"qsa"));
  // A binary value of 512 bytes is taken as narrow text, against 1024 bytes for the wide form that
  // WriteUserData stores.
  WriteRaw(key, kUserNameValue, REG_BINARY, Scrambled("bernd", 512));
  TUserAccount read = EmptyAccount();
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &read, 0, u"qsa", nullptr, 1));
  EXPECT_EQ(u"bernd", Text(read.userName));
  // With 100 bytes the value fits neither form: the read still succeeds, but the caller's name
  // stays as it was.
  WriteRaw(key, kUserNameValue, REG_BINARY, Scrambled("carl", 100));
  TUserAccount other = Account(u"kept", u"");
  ASSERT_EQ(S_OK, m_data.ReadUserData(nullptr, &other, 0, u"qsa", nullptr, 1));
  EXPECT_EQ(u"kept", Text(other.userName));
  for (const DWORD type : {DWORD{REG_SZ}, DWORD{REG_BINARY}}) {
    // Wrong type with the right size, then right type with no bytes. Both make the read answer
    // S_FALSE, unlike the 100-byte value above.
    WriteRaw(key, kUserNameValue, type, type == REG_SZ ? Scrambled("dora", 1024) : std::string());
    TUserAccount untouched = Account(u"mine", u"");
    EXPECT_EQ(S_FALSE, m_data.ReadUserData(nullptr, &untouched, 0, u"qsa", nullptr, 1));
    EXPECT_EQ(u"mine", Text(untouched.userName));
  }
}

TEST_F(UserDataTest, AccountKeysOfAliases) {
  EXPECT_EQ(m_data.BuildAccountKey(u"datalink"), m_data.BuildAccountKey(u"QSA"));
  EXPECT_EQ(CString(u"Software\\Orvek\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\tuvlek\\tuvlek\\"),
            m_data.BuildAccountKey(u"tuvlek"));
  // An alias without an entry gets the mandator's key with no segment of its own.
  EXPECT_EQ(CString(u"Software\\Orvek\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\orvek\\"),
            m_data.BuildAccountKey(u"unknown"));
  // With an empty mandator the path still has the segment orvek, so no empty segment arises.
  m_data.mandator = u"";
  EXPECT_EQ(CString(u"Software\\Orvek\\{D91A2B21-9F76-4687-8CD2-3BCD1EA2B35A}\\orvek\\wlp\\"),
            m_data.BuildAccountKey(u"wlp"));
}

TEST_F(UserDataTest, AliasTable) {
  struct Case {
    const WCHAR* alias;
    HRESULT result;
    DWORD id;
  };
  // The empty alias is a real entry with id 1, while an unknown one fails and leaves the id at 0.
  for (const Case& c : {Case{u"QSA", S_OK, 5}, Case{u"", S_OK, 1}, Case{u"soundcloud", S_OK, 19},
                        Case{u"nothing", E_FAIL, 0}}) {
    DWORD id = 0;
    EXPECT_EQ(c.result, m_data.GetServiceId(c.alias, &id));
    EXPECT_EQ(c.id, id);
  }
  // The question mark shows whether a failing call touched the buffer; ids 0, 20 and 16 must leave
  // it alone.
  WCHAR buffer[8] = {u'?'};
  EXPECT_EQ(E_FAIL, m_data.GetServiceAlias(0, buffer, 8));
  EXPECT_EQ(E_FAIL, m_data.GetServiceAlias(20, buffer, 8));
  EXPECT_EQ(E_FAIL, m_data.GetServiceAlias(16, buffer, 8));
  EXPECT_EQ(u'?', buffer[0]);
  ASSERT_EQ(S_OK, m_data.GetServiceAlias(10, buffer, 8));
  // The text is cut to seven characters plus the terminator to fit eight, and the call still
  // reports success.
  EXPECT_EQ(u"workben", std::u16string(buffer));
  EXPECT_EQ(CString(u"ORVEK Online Album"), CRkUserData::GetServiceDisplayName(u"datalink"));
  EXPECT_EQ(CString(u"ORVEK Online Services"), CRkUserData::GetServiceDisplayName(u"vimeo"));
  EXPECT_TRUE(CRkUserData::GetServiceDisplayName(u"").IsEmpty());
}

TEST_F(UserDataTest, WithoutRecordAndNeverAskingTheHostNothingChanges) {
  FakeHost& host = m_host;
  // Setting fill makes the host answer for the account callback, so a count of 0 calls comes from
  // the flag and not from a host that cannot be asked.
  host.fill = [](TUserAccount*, BOOL*, TServiceUrls*) { return S_OK; };
  TUserAccount record = Account(u"as", u"given");
  EXPECT_EQ(S_FALSE, m_data.ReadUserData(&host, &record, 0, u"qsa", nullptr, CRkUserData::kNeverAskHost));
  EXPECT_EQ(u"as", Text(record.userName));
  EXPECT_EQ(0, host.calls);
}

TEST_F(UserDataTest, HostAccountWithoutSaveIsNotStored) {
  FakeHost& host = m_host;
  // The save flag is left untouched here, so the test also relies on it starting out as false.
  host.fill = [](TUserAccount* account, BOOL*, TServiceUrls*) {
    userdatatest::SetText(account->userName, u"host");
    userdatatest::SetText(account->password, u"pw");
    return S_OK;
  };
  TUserAccount record = EmptyAccount();
  EXPECT_EQ(S_OK, m_data.ReadUserData(&host, &record, 0, u"qsa", nullptr, 0));
  EXPECT_EQ(u"host", Text(record.userName));
  EXPECT_EQ(sizeof(TUserAccount), record.cbSize);
  EXPECT_EQ(u"ORVEK Online Album", host.lastTitle);
  TUserAccount again = EmptyAccount();
  // A null host does not forget the earlier one, so kNeverAskHost is what keeps this read from
  // asking it again.
  EXPECT_EQ(S_FALSE, m_data.ReadUserData(nullptr, &again, 0, u"qsa", nullptr, CRkUserData::kNeverAskHost));
}

TEST_F(UserDataTest, HostAccountWithSaveIsStoredAndReadBack) {
  FakeHost& host = m_host;
  host.fill = [](TUserAccount* account, BOOL* save, TServiceUrls*) {
    userdatatest::SetText(account->userName, u"saved");
    userdatatest::SetText(account->password, u"pw");
    *save = TRUE;
    return S_OK;
  };
  TUserAccount record = EmptyAccount();
  EXPECT_EQ(S_OK, m_data.ReadUserData(&host, &record, 0, u"qsa", nullptr, 0));
  TUserAccount stored = EmptyAccount();
  EXPECT_EQ(S_OK, m_data.ReadUserData(nullptr, &stored, 0, u"qsa", nullptr, CRkUserData::kNeverAskHost));
  EXPECT_EQ(u"saved", Text(stored.userName));
  // Still one call, so the second read was answered from the registry.
  EXPECT_EQ(1, host.calls);
}

TEST_F(UserDataTest, FailedSaveAsksTheHostOnceAndWriteReportsIt) {
  // The user's data folder is a file: no scramble key can be kept, so nothing can be stored.
  const platform::LinuxPath folder = platform::MapToLinux(GetCompanyDataFolder(FALSE).GetString());
  ASSERT_TRUE(folder);
  std::filesystem::path blocked(folder.path);
  // A path that ends in a separator has an empty file name; its parent is the same path without
  // the separator.
  if (blocked.filename().empty()) blocked = blocked.parent_path();
  std::filesystem::create_directories(blocked.parent_path());
  // The temporary stream closes at the end of the statement, so the file is in place before the
  // read. The folder must not exist yet, since a directory cannot be opened for writing.
  std::ofstream(blocked) << "not a folder";
  FakeHost& host = m_host;
  host.fill = [](TUserAccount* account, BOOL* save, TServiceUrls*) {
    userdatatest::SetText(account->userName, u"user");
    userdatatest::SetText(account->password, u"pw");
    *save = TRUE;
    return S_OK;
  };
  TUserAccount record = EmptyAccount();
  // The caller gets the host's account even though saving it failed, and the single call shows
  // that the failure does not lead to a second question.
  EXPECT_EQ(S_OK, m_data.ReadUserData(&host, &record, 0, u"qsa", nullptr, 0));
  EXPECT_EQ(1, host.calls);
  EXPECT_EQ(u"user", Text(record.userName));
  EXPECT_EQ(E_FAIL, m_data.WriteUserData(nullptr, &record, u"qsa"));
}

TEST_F(UserDataTest, RecordsWithTooSmallASizeAreRefused) {
  TUserAccount record = Account(u"a", u"b");
  // Smaller than the structure, so both calls must turn the record down before they use its texts.
  record.cbSize = 100;
  EXPECT_EQ(E_INVALIDARG, m_data.ReadUserData(nullptr, &record, 0, u"qsa", nullptr, 1));
  EXPECT_EQ(E_INVALIDARG, m_data.WriteUserData(nullptr, &record, u"qsa"));
  EXPECT_EQ(E_INVALIDARG, m_data.ReadUserData(nullptr, nullptr, 0, u"qsa", nullptr, 1));
}

TEST_F(UserDataTest, StoredHostHoldsAReference) {
  FakeHost host;
  // Created with new because Release has to end its life inside the test, so that the host's count
  // can be checked afterwards.
  auto* data = new userdatatest::TestUserData;
  TUserAccount record = EmptyAccount();
  data->ReadUserData(&host, &record, 0, u"qsa", nullptr, 1);
  // The host starts with one reference of its own; the second is the one the user data keeps. Any
  // reference taken during the call must be given back by now.
  EXPECT_EQ(2u, host.references.load());
  // Passing no host leaves the stored one in place.
  data->ReadUserData(nullptr, &record, 0, u"qsa", nullptr, 1);
  EXPECT_EQ(static_cast<IUnknown*>(&host), data->GetHost());
  data->Release();
  EXPECT_EQ(1u, host.references.load());
}

TEST_F(UserDataTest, DeleteUserData) {
  TUserAccount written = Account(u"anna", u"pw", u"x", u"id");
  // A null alias is accepted for writing and deleting, and both calls mean the same record.
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, nullptr));
  EXPECT_EQ(S_OK, m_data.DeleteUserData(nullptr, nullptr));
  // Nothing is left to delete, which counts as a failure and not as success.
  EXPECT_EQ(E_FAIL, m_data.DeleteUserData(nullptr, nullptr));
  ASSERT_EQ(S_OK, m_data.WriteUserData(nullptr, &written, u"wlp"));
  EXPECT_EQ(S_OK, m_data.DeleteUserData(nullptr, u"wlp"));
  TUserAccount read = EmptyAccount();
  EXPECT_EQ(S_FALSE, m_data.ReadUserData(nullptr, &read, 0, u"wlp", nullptr, 1));
}

}  // namespace
