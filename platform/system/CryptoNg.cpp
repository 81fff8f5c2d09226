#include "platform/system/CryptoNg.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/system/Crypto.h"

namespace {

enum class ProviderKind { Aes, Sha1, HmacSha1, Rng };

struct Provider {
  ProviderKind kind;
  bool ecb = false;  // AES only: the chaining mode has been set to ECB
};

struct Key {
  std::mutex lock;  // guards cipher against two calls on one handle at once
  platform::AesBlockCipher cipher;
  Key(const void* secret, size_t size) : cipher(secret, size) {}
};

struct Hash {
  std::mutex lock;  // guards hmac, digest and spent against two calls on one handle at once
  std::optional<platform::Hmac> hmac;
  std::optional<platform::MessageDigest> digest;
  bool spent = false;
};

using Object = std::variant<Provider, std::shared_ptr<Key>, std::shared_ptr<Hash>>;

// The live handles of the process; providers, keys and hashes draw from one counter.
struct HandleTable {
  std::mutex lock;  // guards every member: calls on any thread make and drop handles
  ULONG_PTR lastHandle = 0;
  std::map<ULONG_PTR, Object> objects;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

void* Insert(Object object) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  const ULONG_PTR handle = ++table.lastHandle;
  table.objects.emplace(handle, std::move(object));
  return reinterpret_cast<void*>(handle);
}

// A copy of the object the handle names, when it is of type T.
template <class T>
std::optional<T> Find(void* handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  if (found == table.objects.end() || !std::holds_alternative<T>(found->second)) return std::nullopt;
  return std::get<T>(found->second);
}

template <class T>
NTSTATUS Erase(void* handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  if (found == table.objects.end() || !std::holds_alternative<T>(found->second)) return STATUS_INVALID_HANDLE;
  table.objects.erase(found);
  return STATUS_SUCCESS;
}

void SetProvider(void* handle, const Provider& provider) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto found = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
  if (found != table.objects.end()) found->second = provider;
}

std::optional<ProviderKind> KindOf(LPCWSTR id, ULONG flags) {
  const std::u16string_view name(id);
  if (name == BCRYPT_SHA1_ALGORITHM) {
    return (flags & BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0 ? ProviderKind::HmacSha1 : ProviderKind::Sha1;
  }
  if (flags != 0) return std::nullopt;
  if (name == BCRYPT_AES_ALGORITHM) return ProviderKind::Aes;
  if (name == BCRYPT_RNG_ALGORITHM) return ProviderKind::Rng;
  return std::nullopt;
}

}  // namespace

NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR algorithmId, LPCWSTR implementation,
                                     ULONG flags) {
  if (algorithm == nullptr || algorithmId == nullptr) return STATUS_INVALID_PARAMETER;
  *algorithm = nullptr;
  if ((flags & ~BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0) return STATUS_INVALID_PARAMETER;
  if (implementation != nullptr) return STATUS_NOT_FOUND;
  const std::optional<ProviderKind> kind = KindOf(algorithmId, flags);
  if (!kind) return (flags != 0) ? STATUS_INVALID_PARAMETER : STATUS_NOT_FOUND;
  *algorithm = Insert(Provider{*kind});
  return STATUS_SUCCESS;
}

NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) {
  if (flags != 0) return STATUS_INVALID_PARAMETER;
  return Erase<Provider>(algorithm);
}

NTSTATUS BCryptSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG inputSize, ULONG flags) {
  std::optional<Provider> provider = Find<Provider>(object);
  if (!provider) return STATUS_INVALID_HANDLE;
  if (property == nullptr || input == nullptr || flags != 0) return STATUS_INVALID_PARAMETER;
  const std::u16string_view ecb(BCRYPT_CHAIN_MODE_ECB);
  const size_t ecbBytes = (ecb.size() + 1) * sizeof(WCHAR);
  if (provider->kind != ProviderKind::Aes || std::u16string_view(property) != BCRYPT_CHAINING_MODE ||
      inputSize != ecbBytes || std::memcmp(input, ecb.data(), ecbBytes - sizeof(WCHAR)) != 0) {
    return STATUS_NOT_SUPPORTED;
  }
  provider->ecb = true;
  SetProvider(object, *provider);
  return STATUS_SUCCESS;
}

NTSTATUS BCryptGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, PUCHAR keyObject,
                                    ULONG keyObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags) {
  const std::optional<Provider> provider = Find<Provider>(algorithm);
  if (!provider) return STATUS_INVALID_HANDLE;
  if (key == nullptr || keyObject != nullptr || keyObjectSize != 0 || secret == nullptr || flags != 0) {
    return STATUS_INVALID_PARAMETER;
  }
  *key = nullptr;
  if (provider->kind != ProviderKind::Aes || !provider->ecb) return STATUS_NOT_SUPPORTED;
  auto made = std::make_shared<Key>(secret, secretSize);
  if (!made->cipher.IsValid()) return STATUS_INVALID_PARAMETER;
  *key = Insert(std::move(made));
  return STATUS_SUCCESS;
}

NTSTATUS BCryptEncrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, void* paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG* result, ULONG flags) {
  const std::optional<std::shared_ptr<Key>> found = Find<std::shared_ptr<Key>>(key);
  if (!found) return STATUS_INVALID_HANDLE;
  if (result == nullptr || paddingInfo != nullptr || iv != nullptr || ivSize != 0 || flags != 0 ||
      (input == nullptr && inputSize != 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  if (inputSize % platform::AesBlockCipher::kBlockSize != 0) return STATUS_INVALID_BUFFER_SIZE;
  *result = inputSize;
  if (output == nullptr) return STATUS_SUCCESS;
  if (outputSize < inputSize) return STATUS_BUFFER_TOO_SMALL;
  std::lock_guard<std::mutex> hold((*found)->lock);
  return (*found)->cipher.EncryptBlocks(input, output, inputSize) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key) { return Erase<std::shared_ptr<Key>>(key); }

NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR hashObject,
                          ULONG hashObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags) {
  const std::optional<Provider> provider = Find<Provider>(algorithm);
  if (!provider) return STATUS_INVALID_HANDLE;
  if (hash == nullptr || hashObject != nullptr || hashObjectSize != 0 || flags != 0 ||
      (secret == nullptr && secretSize != 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  *hash = nullptr;
  auto made = std::make_shared<Hash>();
  if (provider->kind == ProviderKind::HmacSha1) {
    made->hmac.emplace(platform::DigestAlgorithm::Sha1, secret, secretSize);
  } else if (provider->kind == ProviderKind::Sha1) {
    made->digest.emplace(platform::DigestAlgorithm::Sha1);
  } else {
    return STATUS_NOT_SUPPORTED;
  }
  *hash = Insert(std::move(made));
  return STATUS_SUCCESS;
}

NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG inputSize, ULONG flags) {
  const std::optional<std::shared_ptr<Hash>> found = Find<std::shared_ptr<Hash>>(hash);
  if (!found) return STATUS_INVALID_HANDLE;
  if (flags != 0 || (input == nullptr && inputSize != 0)) return STATUS_INVALID_PARAMETER;
  Hash& object = **found;
  std::lock_guard<std::mutex> hold(object.lock);
  if (object.spent) return STATUS_INVALID_HANDLE;
  const bool ok = object.hmac ? object.hmac->Update(input, inputSize) : object.digest->Update(input, inputSize);
  return ok ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG outputSize, ULONG flags) {
  const std::optional<std::shared_ptr<Hash>> found = Find<std::shared_ptr<Hash>>(hash);
  if (!found) return STATUS_INVALID_HANDLE;
  if (output == nullptr || flags != 0 || outputSize != platform::DigestSize(platform::DigestAlgorithm::Sha1)) {
    return STATUS_INVALID_PARAMETER;
  }
  Hash& object = **found;
  std::lock_guard<std::mutex> hold(object.lock);
  if (object.spent) return STATUS_INVALID_HANDLE;
  object.spent = true;
  const std::vector<BYTE> value = object.hmac ? object.hmac->Final() : object.digest->Final();
  if (value.size() != outputSize) return STATUS_UNSUCCESSFUL;
  std::memcpy(output, value.data(), outputSize);
  return STATUS_SUCCESS;
}

NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hash) { return Erase<std::shared_ptr<Hash>>(hash); }

NTSTATUS BCryptDeriveKeyPBKDF2(BCRYPT_ALG_HANDLE prf, PUCHAR password, ULONG passwordSize, PUCHAR salt,
                               ULONG saltSize, ULONGLONG iterations, PUCHAR derivedKey, ULONG derivedKeySize,
                               ULONG flags) {
  const std::optional<Provider> provider = Find<Provider>(prf);
  if (!provider || provider->kind != ProviderKind::HmacSha1) return STATUS_INVALID_HANDLE;
  if (derivedKey == nullptr || flags != 0 || iterations == 0 || iterations > 0xFFFFFFFFu ||
      (password == nullptr && passwordSize != 0) || (salt == nullptr && saltSize != 0)) {
    return STATUS_INVALID_PARAMETER;
  }
  return platform::DeriveKeyPbkdf2(platform::DigestAlgorithm::Sha1, password, passwordSize, salt, saltSize,
                                   static_cast<unsigned>(iterations), derivedKey, derivedKeySize)
             ? STATUS_SUCCESS
             : STATUS_UNSUCCESSFUL;
}

NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG bufferSize, ULONG flags) {
  if (buffer == nullptr && bufferSize != 0) return STATUS_INVALID_PARAMETER;
  if (algorithm == nullptr) {
    if (flags != BCRYPT_USE_SYSTEM_PREFERRED_RNG) return STATUS_INVALID_PARAMETER;
  } else {
    const std::optional<Provider> provider = Find<Provider>(algorithm);
    if (!provider || provider->kind != ProviderKind::Rng) return STATUS_INVALID_HANDLE;
    if (flags != 0) return STATUS_INVALID_PARAMETER;
  }
  return platform::RandomBytes(buffer, bufferSize) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}
