// The URL-moniker protocol interfaces with their Windows layouts: a protocol (IInternetProtocolRoot,
// IInternetProtocol), the sink it reports to, the bind information it asks for, and the session in which MIME
// filters and name-space handlers are registered; with the records, status codes and flags they pass.
#pragma once

#include "orvekqsa/ClassFactory.h"
#include "platform/com/InterfaceId.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

typedef ULONG_PTR HANDLE_PTR;

// Protocol flags of IInternetProtocolRoot::Start.
#define PI_PARSE_URL 0x00000001u
#define PI_FILTER_MODE 0x00000002u
#define PI_FORCE_ASYNC 0x00000004u
#define PI_USE_WORKERTHREAD 0x00000008u
#define PI_MIMEVERIFICATION 0x00000010u
#define PI_CLSIDLOOKUP 0x00000020u
#define PI_DATAPROGRESS 0x00000040u
#define PI_SYNCHRONOUS 0x00000080u

// Status codes of IInternetProtocolSink::ReportProgress.
#define BINDSTATUS_FINDINGRESOURCE 1u
#define BINDSTATUS_CONNECTING 2u
#define BINDSTATUS_REDIRECTING 3u
#define BINDSTATUS_BEGINDOWNLOADDATA 4u
#define BINDSTATUS_DOWNLOADINGDATA 5u
#define BINDSTATUS_ENDDOWNLOADDATA 6u
#define BINDSTATUS_SENDINGREQUEST 11u
#define BINDSTATUS_MIMETYPEAVAILABLE 13u
#define BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE 22u

// Flags of IInternetProtocolSink::ReportData.
#define BSCF_FIRSTDATANOTIFICATION 0x00000001u
#define BSCF_INTERMEDIATEDATANOTIFICATION 0x00000002u
#define BSCF_LASTDATANOTIFICATION 0x00000004u
#define BSCF_DATAFULLYAVAILABLE 0x00000008u
#define BSCF_AVAILABLEDATASIZEUNKNOWN 0x00000010u

// Ids of IInternetBindInfo::GetBindString.
#define BINDSTRING_HEADERS 1u
#define BINDSTRING_ACCEPT_MIMES 2u
#define BINDSTRING_EXTRA_URL 3u
#define BINDSTRING_LANGUAGE 4u
#define BINDSTRING_USERNAME 5u
#define BINDSTRING_PASSWORD 6u
#define BINDSTRING_UA_PIXELS 7u
#define BINDSTRING_UA_COLOR 8u
#define BINDSTRING_OS 9u
#define BINDSTRING_USER_AGENT 10u
#define BINDSTRING_ACCEPT_ENCODINGS 11u
#define BINDSTRING_POST_COOKIE 12u
#define BINDSTRING_POST_DATA_MIME 13u
#define BINDSTRING_URL 14u
#define BINDSTRING_IID 15u
#define BINDSTRING_FLAG_BIND_TO_OBJECT 16u
#define BINDSTRING_PTR_BIND_CONTEXT 17u

#define BINDVERB_GET 0u
#define BINDVERB_POST 1u
#define BINDVERB_PUT 2u
#define BINDVERB_CUSTOM 3u

#define BINDF_ASYNCHRONOUS 0x00000001u
#define BINDF_NOWRITECACHE 0x00000010u
#define BINDF_PULLDATA 0x00000080u
#define BINDF_GETNEWESTVERSION 0x00000100u

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u

// The URL-moniker results the protocols answer.
#define INET_E_CANNOT_CONNECT static_cast<HRESULT>(0x800C0004L)
#define INET_E_DATA_NOT_AVAILABLE static_cast<HRESULT>(0x800C0007L)
#define INET_E_DOWNLOAD_FAILURE static_cast<HRESULT>(0x800C0008L)
#define INET_E_USE_DEFAULT_PROTOCOLHANDLER static_cast<HRESULT>(0x800C0011L)
#define INET_E_UNKNOWN_PROTOCOL static_cast<HRESULT>(0x800C000DL)

struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    LPOLESTR lpszFileName;
    IStream* pstm;
  };
  IUnknown* pUnkForRelease;
};

struct BINDINFO {
  ULONG cbSize;
  LPWSTR szExtraInfo;
  STGMEDIUM stgmedData;
  DWORD grfBindInfoF;
  DWORD dwBindVerb;
  LPWSTR szCustomVerb;
  DWORD cbstgmedData;
  DWORD dwOptions;
  DWORD dwOptionsFlags;
  DWORD dwCodePage;
  // Laid out as SECURITY_ATTRIBUTES; the layer never reads it.
  struct {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
  } securityAttributes;
  IID iid;
  IUnknown* pUnk;
  DWORD dwReserved;
};

// What a protocol hands to Switch and gets back in Continue, on the thread that drives the binding.
struct PROTOCOLDATA {
  DWORD grfFlags;
  DWORD dwState;
  LPVOID pData;
  ULONG cbData;
};

// The reserved argument of Start in filter mode: the protocol that delivers the data to the filter.
struct PROTOCOLFILTERDATA {
  DWORD cbSize;
  struct IInternetProtocolSink* pProtocolSink;
  struct IInternetProtocol* pProtocol;
  IUnknown* pUnk;
  DWORD dwFilterFlags;
};

struct IInternetProtocolSink;
struct IInternetBindInfo;

struct IInternetProtocolRoot : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo,
                                          DWORD flags, HANDLE_PTR reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE Continue(PROTOCOLDATA* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort(HRESULT reason, DWORD options) = 0;
  virtual HRESULT STDMETHODCALLTYPE Terminate(DWORD options) = 0;
  virtual HRESULT STDMETHODCALLTYPE Suspend() = 0;
  virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
};

struct IInternetProtocol : public IInternetProtocolRoot {
  // S_OK: bytes were read and more may follow; S_FALSE: all data is read; E_PENDING: none now, a Switch follows
  // when more has come.
  virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRequest(DWORD options) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRequest() = 0;
};

struct IInternetProtocolSink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Switch(PROTOCOLDATA* data) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReportProgress(ULONG status, LPCWSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReportData(DWORD flags, ULONG progress, ULONG progressMax) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReportResult(HRESULT result, DWORD error, LPCWSTR text) = 0;
};

struct IInternetBindInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* bindFlags, BINDINFO* bindInfo) = 0;
  // Each string is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetBindString(ULONG stringId, LPOLESTR* strings, ULONG count,
                                                  ULONG* fetched) = 0;
};

// Registrations hold a reference to their factory; the latest one for a type or protocol is asked first. Patterns of
// a name space are not looked at, and unregistering what is not registered is no failure.
struct IInternetSession : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RegisterNameSpace(IClassFactory* factory, REFCLSID clsid, LPCWSTR protocol,
                                                      ULONG patternCount, const LPCWSTR* patterns,
                                                      DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterNameSpace(IClassFactory* factory, LPCWSTR protocol) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterMimeFilter(IClassFactory* factory, REFCLSID clsid, LPCWSTR type) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnregisterMimeFilter(IClassFactory* factory, LPCWSTR type) = 0;
  // Bindings are made by the browser alone in this layer: E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE CreateBinding(void* bindContext, LPCWSTR url, IUnknown* outer, IUnknown** unknown,
                                                  IInternetProtocol** protocol, DWORD options) = 0;
  // No session options are kept: E_NOTIMPL.
  virtual HRESULT STDMETHODCALLTYPE SetSessionOption(DWORD option, LPVOID buffer, DWORD length, DWORD reserved) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSessionOption(DWORD option, LPVOID buffer, DWORD* length, DWORD reserved) = 0;
};

// Frees what a filled BINDINFO holds: its texts, and its data through pUnkForRelease or, without one, the block
// itself; the record is zeroed but for cbSize.
void ReleaseBindInfo(BINDINFO* bindInfo);

// The process's one session, with a reference for the caller; mode and reserved must be 0 (else E_INVALIDARG).
HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved);

// {79EAC9E1-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IInternetBindInfo = {
    0x79EAC9E1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
// {79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IInternetProtocolRoot = {
    0x79EAC9E3, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
// {79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IInternetProtocol = {
    0x79EAC9E4, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
// {79EAC9E5-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IInternetProtocolSink = {
    0x79EAC9E5, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
// {79EAC9E7-BAF9-11CE-8C82-00AA004BA90B}
inline constexpr IID IID_IInternetSession = {
    0x79EAC9E7, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

template <>
struct InterfaceId<IClassFactory> {
  static constexpr const IID& value = IID_IClassFactory;
};
template <>
struct InterfaceId<IInternetBindInfo> {
  static constexpr const IID& value = IID_IInternetBindInfo;
};
template <>
struct InterfaceId<IInternetProtocolRoot> {
  static constexpr const IID& value = IID_IInternetProtocolRoot;
};
template <>
struct InterfaceId<IInternetProtocol> {
  static constexpr const IID& value = IID_IInternetProtocol;
};
template <>
struct InterfaceId<IInternetProtocolSink> {
  static constexpr const IID& value = IID_IInternetProtocolSink;
};
template <>
struct InterfaceId<IInternetSession> {
  static constexpr const IID& value = IID_IInternetSession;
};
