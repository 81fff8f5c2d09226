// The host callbacks through which the central service object learns the host's product, languages, parent window,
// application facts, export, podcast and partner-download facts, language library and wish to abort; the object
// asks the host's pointer for each before each call.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/Unknown.h"

struct HWND__;
typedef HWND__* HWND;

struct IRkQsaCB_GetProductInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetProductInfo(TQsaProductInfo* product) = 0;
};
struct IRkQsaCB_GetDesiredLanguage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(TDesiredLanguageList* languages) = 0;
};
struct IRkQsaCB_GetParentWindow : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetParentWindow(HWND* window) = 0;
};
// Only the low-order byte of the answer is looked at.
struct IRkQsaCB_AbortRequested : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) = 0;
};
struct IRkQsaCB_ExportInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetExportInfo(TQsaExportInfo* info) = 0;
};
struct IRkQsaCB_PodcastInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetPodcastInfo(TQsaPodcastInfo* info) = 0;
};
// The partner download's parameters: for a download, and for a settings download.
struct IRkQsaCB_Quimbrel : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelDownload(TQuimbrelDownloadInfo* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE QSA_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) = 0;
};
// The host names its language resource library: a file name in buffer, capacity characters with the terminator.
struct IRkQsaCB_GetResourceFileName : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetResourceFileName(WCHAR* buffer, DWORD capacity) = 0;
};
// The host fills the buffers of the entries for one info id (kAppInfo*) and may lower the count.
struct IRkQsaCB_AppInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QSA_GetAppInfo(DWORD infoId, TQsaAppInfoEntry** entries, DWORD* count) = 0;
};

// {40441B95-1F6B-487D-9487-88676B9793DC}
inline constexpr IID IID_IRkQsaCB_GetProductInfo = {
    0x40441B95, 0x1F6B, 0x487D, {0x94, 0x87, 0x88, 0x67, 0x6B, 0x97, 0x93, 0xDC}};
// {E92C6E69-1B03-45F7-98DD-5AF1E84DB7BA}
inline constexpr IID IID_IRkQsaCB_GetDesiredLanguage = {
    0xE92C6E69, 0x1B03, 0x45F7, {0x98, 0xDD, 0x5A, 0xF1, 0xE8, 0x4D, 0xB7, 0xBA}};
// {2613C53E-0E92-4243-B3E2-91466C8E3230}
inline constexpr IID IID_IRkQsaCB_GetParentWindow = {
    0x2613C53E, 0x0E92, 0x4243, {0xB3, 0xE2, 0x91, 0x46, 0x6C, 0x8E, 0x32, 0x30}};
// {1C468370-9D0C-4879-AFFF-69921B6B8EDC}
inline constexpr IID IID_IRkQsaCB_AbortRequested = {
    0x1C468370, 0x9D0C, 0x4879, {0xAF, 0xFF, 0x69, 0x92, 0x1B, 0x6B, 0x8E, 0xDC}};
// {FAE6D0B3-3D03-446F-9881-591A96B19C70}
inline constexpr IID IID_IRkQsaCB_AppInfo = {
    0xFAE6D0B3, 0x3D03, 0x446F, {0x98, 0x81, 0x59, 0x1A, 0x96, 0xB1, 0x9C, 0x70}};
// {613418B2-6CC0-408F-A30D-F51AC2C1264D}
inline constexpr IID IID_IRkQsaCB_GetResourceFileName = {
    0x613418B2, 0x6CC0, 0x408F, {0xA3, 0x0D, 0xF5, 0x1A, 0xC2, 0xC1, 0x26, 0x4D}};
// {644D5A6E-7C42-4295-B306-AB8CD604603C}
inline constexpr IID IID_IRkQsaCB_ExportInfo = {
    0x644D5A6E, 0x7C42, 0x4295, {0xB3, 0x06, 0xAB, 0x8C, 0xD6, 0x04, 0x60, 0x3C}};
// {B41BD3CA-F749-412E-BF57-B89FF0CE9C06}
inline constexpr IID IID_IRkQsaCB_PodcastInfo = {
    0xB41BD3CA, 0xF749, 0x412E, {0xBF, 0x57, 0xB8, 0x9F, 0xF0, 0xCE, 0x9C, 0x06}};
// {59A8B4AA-1812-4346-B5A4-7C58EA7E0799}
inline constexpr IID IID_IRkQsaCB_Quimbrel = {
    0x59A8B4AA, 0x1812, 0x4346, {0xB5, 0xA4, 0x7C, 0x58, 0xEA, 0x7E, 0x07, 0x99}};
// {ADFC5CA8-8102-4028-BB56-A152E9493A38}
inline constexpr IID IID_IRkQsaCB_Album = {0xADFC5CA8, 0x8102, 0x4028, {0xBB, 0x56, 0xA1, 0x52, 0xE9, 0x49, 0x3A, 0x38}};
