// The CryptoAPI calls the component hashes with: the default provider without key containers, and MD5 hash
// objects over the platform's digests. Handles are numbers from a process table, so a stale or foreign handle is
// refused with the Windows error instead of being followed.
#pragma once

#include "platform/types/BaseTypes.h"

typedef ULONG_PTR HCRYPTPROV;
typedef ULONG_PTR HCRYPTHASH;
typedef ULONG_PTR HCRYPTKEY;
typedef unsigned int ALG_ID;

#define PROV_RSA_FULL 1u
#define CRYPT_VERIFYCONTEXT 0xF0000000u
#define CALG_MD5 0x00008003u
#define HP_HASHVAL 0x0002u

// The provider's errors, as GetLastError reports them.
#define NTE_BAD_UID 0x80090001u
#define NTE_BAD_HASH 0x80090002u
#define NTE_BAD_KEY 0x80090003u
#define NTE_BAD_ALGID 0x80090008u
#define NTE_BAD_FLAGS 0x80090009u
#define NTE_BAD_TYPE 0x8009000Au
#define NTE_BAD_HASH_STATE 0x8009000Cu
#define NTE_BAD_PROV_TYPE 0x80090014u
#define NTE_BAD_KEYSET_PARAM 0x8009001Fu
#define NTE_FAIL 0x80090020u

// Only the default provider (null name) of type PROV_RSA_FULL with CRYPT_VERIFYCONTEXT and no container:
// NTE_BAD_PROV_TYPE, NTE_BAD_FLAGS or NTE_BAD_KEYSET_PARAM otherwise; ERROR_INVALID_PARAMETER for a null handle.
BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR providerName, DWORD providerType,
                          DWORD flags);
// NTE_BAD_UID for a handle that names no provider; NTE_BAD_FLAGS, the provider kept, for any flag. Hash objects
// made with it stay usable until destroyed.
BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags);
// CALG_MD5 only (NTE_BAD_ALGID), without key (NTE_BAD_KEY) or flags (NTE_BAD_FLAGS).
BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags, HCRYPTHASH* hash);
// NTE_BAD_HASH for a handle that names no hash object, NTE_BAD_HASH_STATE once its value has been read.
BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD dataLength, DWORD flags);
// HP_HASHVAL only (NTE_BAD_TYPE). Null data asks for the size in dataLength; a buffer shorter than the value fails
// with ERROR_MORE_DATA and the size in dataLength. The first read ends the hash; later reads give the same value.
BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data, DWORD* dataLength, DWORD flags);
BOOL CryptDestroyHash(HCRYPTHASH hash);
