// The next-generation cryptography calls the component encrypts with: AES in ECB chaining, SHA-1 with or without
// HMAC, PBKDF2 over an HMAC provider and the system's random generator, over the platform's primitives. Handles are
// numbers from a process table, so a stale or foreign handle is refused with STATUS_INVALID_HANDLE.
#pragma once

#include "platform/types/BaseTypes.h"

typedef LONG NTSTATUS;
typedef void* BCRYPT_HANDLE;
typedef void* BCRYPT_ALG_HANDLE;
typedef void* BCRYPT_KEY_HANDLE;
typedef void* BCRYPT_HASH_HANDLE;
typedef UCHAR* PUCHAR;

#define BCRYPT_SUCCESS(status) (static_cast<NTSTATUS>(status) >= 0)
#define STATUS_SUCCESS static_cast<NTSTATUS>(0x00000000)
#define STATUS_INVALID_HANDLE static_cast<NTSTATUS>(0xC0000008)
#define STATUS_INVALID_PARAMETER static_cast<NTSTATUS>(0xC000000D)
#define STATUS_NO_MEMORY static_cast<NTSTATUS>(0xC0000017)
#define STATUS_BUFFER_TOO_SMALL static_cast<NTSTATUS>(0xC0000023)
#define STATUS_NOT_SUPPORTED static_cast<NTSTATUS>(0xC00000BB)
#define STATUS_INVALID_BUFFER_SIZE static_cast<NTSTATUS>(0xC0000206)
#define STATUS_NOT_FOUND static_cast<NTSTATUS>(0xC0000225)
#define STATUS_UNSUCCESSFUL static_cast<NTSTATUS>(0xC0000001)

#define BCRYPT_AES_ALGORITHM u"AES"
#define BCRYPT_SHA1_ALGORITHM u"SHA1"
#define BCRYPT_RNG_ALGORITHM u"RNG"
#define BCRYPT_CHAINING_MODE u"ChainingMode"
#define BCRYPT_CHAIN_MODE_ECB u"ChainingModeECB"
#define BCRYPT_ALG_HANDLE_HMAC_FLAG 0x00000008u
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002u

// AES, SHA1 (HMAC with BCRYPT_ALG_HANDLE_HMAC_FLAG) and RNG of the default implementation (null name):
// STATUS_NOT_FOUND for another algorithm or implementation, STATUS_INVALID_PARAMETER for other flags.
NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR algorithmId, LPCWSTR implementation,
                                     ULONG flags);
// Keys and hash objects made with the provider stay usable until destroyed.
NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags);
// Only BCRYPT_CHAINING_MODE of an AES provider, and only BCRYPT_CHAIN_MODE_ECB (a terminated wide text with its
// terminator counted in inputSize): STATUS_NOT_SUPPORTED for anything else.
NTSTATUS BCryptSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG inputSize, ULONG flags);
// A key of 16, 24 or 32 bytes for an AES provider set to ECB (STATUS_NOT_SUPPORTED before that); the key object
// buffer must be null: the platform keeps the key itself.
NTSTATUS BCryptGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, PUCHAR keyObject,
                                    ULONG keyObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags);
// Whole 16-byte blocks without padding, IV or flags (STATUS_INVALID_BUFFER_SIZE for a partial block). Null output
// asks for the size in *result; a shorter output gives STATUS_BUFFER_TOO_SMALL. Output may be input.
NTSTATUS BCryptEncrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputSize, void* paddingInfo, PUCHAR iv,
                       ULONG ivSize, PUCHAR output, ULONG outputSize, ULONG* result, ULONG flags);
NTSTATUS BCryptDestroyKey(BCRYPT_KEY_HANDLE key);
// A SHA-1 hash object; on an HMAC provider the secret is its key (any length, null for none). The object buffer
// must be null.
NTSTATUS BCryptCreateHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR hashObject,
                          ULONG hashObjectSize, PUCHAR secret, ULONG secretSize, ULONG flags);
NTSTATUS BCryptHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG inputSize, ULONG flags);
// outputSize must be the digest size, 20 (STATUS_INVALID_PARAMETER otherwise). The object is spent afterwards:
// further data or a second finish gives STATUS_INVALID_HANDLE.
NTSTATUS BCryptFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG outputSize, ULONG flags);
NTSTATUS BCryptDestroyHash(BCRYPT_HASH_HANDLE hash);
// PBKDF2 over an HMAC provider (STATUS_INVALID_HANDLE for any other); at least one iteration.
NTSTATUS BCryptDeriveKeyPBKDF2(BCRYPT_ALG_HANDLE prf, PUCHAR password, ULONG passwordSize, PUCHAR salt,
                               ULONG saltSize, ULONGLONG iterations, PUCHAR derivedKey, ULONG derivedKeySize,
                               ULONG flags);
// From an RNG provider, or with a null provider and BCRYPT_USE_SYSTEM_PREFERRED_RNG: the system's generator.
NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG bufferSize, ULONG flags);
