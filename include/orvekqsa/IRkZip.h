// The outside ZIP library's boundary: the zip object its export "CreateZipInstance" makes, and the callback through
// which it reports its mode, progress and the files it handled, and learns that the caller wants it to stop.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/Unknown.h"

// The modes the library announces with SetMode for the length of an operation.
inline constexpr DWORD kRkZipModeUnpack = 2;  // OnFile(entry name, file written)
inline constexpr DWORD kRkZipModePack = 3;    // OnFile(file packed, entry name)

struct IRkZipCallback : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD mode) = 0;
  // The share done, 0 to 100. E_FAIL asks the library to stop; the operation then fails.
  virtual HRESULT STDMETHODCALLTYPE OnProgress(LONG progress) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetMode() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnFile(const WCHAR* first, const WCHAR* second) = 0;
};

// {FF5DD7DA-67CD-4BC9-A720-30D129CB733B}
inline constexpr IID IID_IRkZipCallback = {0xFF5DD7DA, 0x67CD, 0x4BC9, {0xA7, 0x20, 0x30, 0xD1, 0x29, 0xCB, 0x73, 0x3B}};

struct IRkZip : public IUnknown {
  // Unpacks every entry of the archive below the folder (a Windows path ending in '\'). A refused, damaged or
  // stopped archive leaves nothing of itself in the folder.
  virtual HRESULT STDMETHODCALLTYPE Unzip(const WCHAR* archive, const WCHAR* folder, IRkZipCallback* callback) = 0;
  // A slot kept for the order of the ones after it; the library answers E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // Packs the files the pattern names (a file path, or a folder and a wildcard name such as "folder\*.*", with
  // subfolders when asked) into a new archive, entry names relative to the pattern's folder.
  virtual HRESULT STDMETHODCALLTYPE Zip(const WCHAR* archive, const WCHAR* const* pattern, BOOL subfolders,
                                        IRkZipCallback* callback) = 0;
};

// The library's export "CreateZipInstance": a new zip object with one reference, or null.
typedef IRkZip* (*RkZipCreateInstance)();
