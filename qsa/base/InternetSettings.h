// The settings of section Internet_Settings through which the HTTP layer reads its chunk size, connect retries and
// connect timeout. The first read puts the default into the registry profile when no override file has the key.
#pragma once

inline constexpr char16_t kInternetSettingsSectionName[] = u"Internet_Settings";
inline constexpr int kDefaultInternetBufferSize = 32768;
inline constexpr int kDefaultInternetRetries = 3;
inline constexpr int kDefaultInternetTimeout = 20000;

// Chunk size in bytes of a transfer's read and write loop.
int GetInternetBufferSize();
// WinINet connect retries of every Internet session.
int GetInternetRetries();
// WinINet connect timeout in milliseconds.
int GetInternetTimeout();
