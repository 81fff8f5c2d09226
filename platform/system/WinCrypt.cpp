#include "platform/system/WinCrypt.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/system/Crypto.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// One hash object: the running digest until its value is read, then the value.
struct HashObject {
  std::mutex lock;  // guards digest and value against two calls on one handle at once
  platform::MessageDigest digest{platform::DigestAlgorithm::Md5};
  std::vector<BYTE> value;
  bool finished = false;
};

// The live handles of the process. Providers and hashes draw from one counter, so neither is taken for the other.
struct HandleTable {
  std::mutex lock;  // guards every member: calls on any thread make and drop handles
  ULONG_PTR lastHandle = 0;
  std::set<HCRYPTPROV> providers;
  std::map<HCRYPTHASH, std::shared_ptr<HashObject>> hashes;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool IsProvider(HCRYPTPROV provider) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.providers.count(provider) != 0;
}

std::shared_ptr<HashObject> FindHash(HCRYPTHASH hash) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.hashes.find(hash);
  return found != table.hashes.end() ? found->second : nullptr;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName, DWORD providerType,
                          DWORD flags) {
  if (provider == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (providerType != PROV_RSA_FULL) return Fail(NTE_BAD_PROV_TYPE);
  if (flags != CRYPT_VERIFYCONTEXT) return Fail(NTE_BAD_FLAGS);
  if (container != nullptr || providerName != nullptr) return Fail(NTE_BAD_KEYSET_PARAM);
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  *provider = ++table.lastHandle;
  table.providers.insert(*provider);
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  if (table.providers.count(provider) == 0) return Fail(NTE_BAD_UID);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  table.providers.erase(provider);
  return TRUE;
}

BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash) {
  if (hash == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (!IsProvider(provider)) return Fail(NTE_BAD_UID);
  if (algorithm != CALG_MD5) return Fail(NTE_BAD_ALGID);
  if (key != 0) return Fail(NTE_BAD_KEY);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  auto object = std::make_shared<HashObject>();
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  *hash = ++table.lastHandle;
  table.hashes.emplace(*hash, std::move(object));
  return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD dataLength, DWORD flags) {
  const std::shared_ptr<HashObject> object = FindHash(hash);
  if (object == nullptr) return Fail(NTE_BAD_HASH);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  if (data == nullptr && dataLength != 0) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> hold(object->lock);
  if (object->finished) return Fail(NTE_BAD_HASH_STATE);
  return object->digest.Update(data, dataLength) ? TRUE : Fail(NTE_FAIL);
}

BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* dataLength, DWORD flags) {
  const std::shared_ptr<HashObject> object = FindHash(hash);
  if (object == nullptr) return Fail(NTE_BAD_HASH);
  if (flags != 0) return Fail(NTE_BAD_FLAGS);
  if (param != HP_HASHVAL) return Fail(NTE_BAD_TYPE);
  if (dataLength == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const auto size = static_cast<DWORD>(platform::DigestSize(platform::DigestAlgorithm::Md5));
  const DWORD room = *dataLength;
  *dataLength = size;
  if (data == nullptr) return TRUE;
  if (room < size) return Fail(ERROR_MORE_DATA);
  std::lock_guard<std::mutex> hold(object->lock);
  if (!object->finished) {
    object->value = object->digest.Final();
    object->finished = true;
  }
  if (object->value.size() != size) return Fail(NTE_FAIL);
  std::memcpy(data, object->value.data(), size);
  return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.hashes.erase(hash) != 0 ? TRUE : Fail(NTE_BAD_HASH);
}
