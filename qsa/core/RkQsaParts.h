// Stand-ins for the central object's base parts whose classes are not built yet (news feed, screen sharing,
// knowledge base, communicator, mobile sync): each has its interfaces' slots in order and answers
// E_NOTIMPL, so the object's layout and QueryInterface are already those of the finished object.
#pragma once

#include "orvekqsa/IRkQsaFeatures.h"
#include "platform/com/Unknown.h"
#include "qsa/core/RkQsaInterfaces.h"
#include "qsa/transport/RkHttpFile.h"

// The news feed with its auto-update part.
class CRkNewsFeedPart : public IRkQsa_NewsFeed, public IRkAutoUpdateEx {
 public:
  HRESULT STDMETHODCALLTYPE Init(IUnknown*, const WCHAR*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE StartDownload(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVersion(WCHAR*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindCacheFile(FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFirstMessage(_TMessage*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNextMessage(_TMessage*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGeneration(WCHAR*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyBuffer(_TFrequencyDefinition*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ShowDialog(_TNewsDialogInfo*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Check(TAutoUpdateRequest*, TAutoUpdateResult*, IUnknown*) override { return E_NOTIMPL; }
  CString& BuildRequestUrl(CString& url, TAutoUpdateRequest*, IUnknown*) override { return url; }
  CString& GetVersion(CString& version, LPCWSTR) override { return version; }
  CString& GetFileSize(CString& size, LPCWSTR) override { return size; }
  HRESULT GetProductInfo(TQsaProductInfo*, IUnknown*) override { return E_NOTIMPL; }
  CString& GetLanguage(CString& language, IUnknown*) override { return language; }
};

class CRkScreenSharingPart : public IRkScreenSharing {
 public:
  HRESULT STDMETHODCALLTYPE IsAvailable(IUnknown*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Start(IUnknown*, DWORD) override { return E_NOTIMPL; }
};

class CRkKnowledgeBasePart : public IRkKnowledgeBase {
 public:
  HRESULT STDMETHODCALLTYPE GetPageUrl(DWORD, IUnknown*, const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList*) override { return E_NOTIMPL; }
};

class CRkCommunicatorPart : public IRkCommunicator {
 public:
  HRESULT STDMETHODCALLTYPE GetPageUrl(DWORD, IUnknown*) override { return E_NOTIMPL; }
};

// Mobile sync with its two progress receivers; it answers its own interfaces (and IUnknown) with itself.
class CRkMobileSyncPart : public IRkMobileSync, public IRkNotifyStatusEx, public IRkNotifyStatus {
 public:
  HRESULT STDMETHODCALLTYPE Start(IUnknown*, TMobileSyncSettings*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddFirewallException() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveFirewallException() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnTransferStatus(CRkHttpFile*, BYTE, BYTE, TTransferStatus*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile*, BYTE, BYTE) override { return E_NOTIMPL; }

 protected:
  // The part's own answer: one reference added through the whole object, or null.
  void* QueryMobileSyncPart(REFIID iid) {
    void* part = nullptr;
    if (iid == IID_IRkMobileSync || iid == IID_IUnknown) {
      part = static_cast<IRkMobileSync*>(this);
    } else if (iid == IID_IRkNotifyStatusEx) {
      part = static_cast<IRkNotifyStatusEx*>(this);
    } else if (iid == IID_IRkNotifyStatus) {
      part = static_cast<IRkNotifyStatus*>(this);
    }
    if (part != nullptr) static_cast<IRkMobileSync*>(this)->AddRef();
    return part;
  }
};
