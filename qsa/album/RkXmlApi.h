// The client of the online album service behind the host's IRkQsaSyncInfo: the session, the cached folder, album
// and media tree, the operations of every slot, and the host's progress interfaces while a transfer runs.
#pragma once

#include <atomic>
#include <memory>

#include "orvekqsa/IRkQsaSyncInfo.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceId.h"
#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumArchiveLoader.h"
#include "qsa/album/AlbumTransport.h"
#include "qsa/album/RkFolderTree.h"
#include "qsa/album/XmlApiKeepAlive.h"
#include "qsa/transport/InternetSession.h"
#include "qsa/transport/RkHttpFile.h"

template <>
struct InterfaceId<IRkQsaSyncInfo> {
  static constexpr const IID& value = IID_IRkQsaSyncInfo;
};
template <>
struct InterfaceId<IRkQsaCB_ActionStatusInfo> {
  static constexpr const IID& value = IID_IRkQsaCB_ActionStatusInfo;
};
template <>
struct InterfaceId<IRkQsaCB_TransferStatus> {
  static constexpr const IID& value = IID_IRkQsaCB_TransferStatus;
};

// The capacity, in bytes with the terminating zero, of a password's Base64 text; a longer one is refused.
inline constexpr int kPasswordBase64Capacity = 1024;
// The capacity, in characters, of the buffer the host writes the mandant into.
inline constexpr UINT kMandantCapacity = 1024;

// The slot bodies live in files by concern: the object, its reference count and its callback rules
// (RkXmlApi.cpp); log-in and log-out (XmlApiSession.cpp); folders and albums (XmlApiFolders.cpp) and their
// positions (XmlApiPositions.cpp); media (XmlApiMedia.cpp); transfers (XmlApiTransfers.cpp) and the host's progress
// interfaces around them (XmlApiProgress.cpp); account, limits, website and album manager (XmlApiAccount.cpp).
class CRkXmlApi : public IRkQsaSyncInfo, public CRkHttpFile {
 public:
  // Count 1, logged out, website information {16, 0, 0, 0}.
  CRkXmlApi();
  CRkXmlApi(const CRkXmlApi&) = delete;
  CRkXmlApi& operator=(const CRkXmlApi&) = delete;

  // IRkQsaSyncInfo and IUnknown give the object, IRkNotifyStatus its HTTP part; both count on the object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE Login(IUnknown* callback, const WCHAR* serviceUrl, const WCHAR* loginName,
                                  const WCHAR* password) override;
  HRESULT STDMETHODCALLTYPE Logout() override;
  HRESULT STDMETHODCALLTYPE LoadFolderTree(DWORD* folderCount) override;
  HRESULT STDMETHODCALLTYPE GetFolderInfo(DWORD position, TFolderInfo* folder) override;
  HRESULT STDMETHODCALLTYPE GetMediaCount(DWORD albumId, DWORD* mediaCount) override;
  HRESULT STDMETHODCALLTYPE GetAlbumInfo(DWORD folderId, DWORD position, TAlbumInfo* album) override;
  HRESULT STDMETHODCALLTYPE GetMediaInfo(DWORD albumId, DWORD position, TMediaInfo* media) override;
  HRESULT STDMETHODCALLTYPE Reserved() override;
  HRESULT STDMETHODCALLTYPE DownloadMedia(DWORD albumId, DWORD mediaId, const WCHAR* targetFolder, DWORD quality,
                                          WCHAR* path, DWORD pathSize) override;
  HRESULT STDMETHODCALLTYPE UploadMedia(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) override;
  HRESULT STDMETHODCALLTYPE DeleteMedia(DWORD mediaId) override;
  HRESULT STDMETHODCALLTYPE MoveMedia(DWORD oldAlbumId, DWORD newAlbumId, DWORD mediaId) override;
  HRESULT STDMETHODCALLTYPE CreateAlbum(TAlbumInfo* album) override;
  HRESULT STDMETHODCALLTYPE CreateFolder(TFolderInfo* folder) override;
  HRESULT STDMETHODCALLTYPE GetMediaDetail(DWORD mediaId, TMediaInfo* media) override;
  HRESULT STDMETHODCALLTYPE GetUserDetail(WCHAR* buffer, DWORD bufferSize) override;
  HRESULT STDMETHODCALLTYPE GetAlbumCount(DWORD folderId, DWORD* albumCount) override;
  HRESULT STDMETHODCALLTYPE DeleteFolder(DWORD folderId, BOOL withAlbums) override;
  HRESULT STDMETHODCALLTYPE DeleteAlbum(DWORD albumId, BOOL withMedia) override;
  HRESULT STDMETHODCALLTYPE SetFolder(TFolderInfo* folder) override;
  HRESULT STDMETHODCALLTYPE SetAlbum(TAlbumInfo* album) override;
  HRESULT STDMETHODCALLTYPE ShowAlbumManager() override;
  HRESULT STDMETHODCALLTYPE GetLastError(DWORD* errorId, WCHAR* buffer, DWORD bufferSize) override;
  HRESULT STDMETHODCALLTYPE GetUsedLimits(TUsedLimits* limits) override;
  HRESULT STDMETHODCALLTYPE GetWebsiteInfo(TWebsiteInfo* website) override;
  HRESULT STDMETHODCALLTYPE UploadImage(DWORD albumId, const WCHAR* filePath, TMediaInfo* media) override;
  HRESULT STDMETHODCALLTYPE AddMediaToAlbum(DWORD albumId, DWORD mediaId) override;
  HRESULT STDMETHODCALLTYPE SetAlbumProperty(DWORD albumId, BOOL audioBackground) override;
  HRESULT STDMETHODCALLTYPE MoveToPosition(DWORD kind, DWORD parentId, DWORD itemId, DWORD position) override;
  HRESULT STDMETHODCALLTYPE GetPosition(DWORD kind, DWORD parentId, DWORD itemId, LONG* position) override;
  HRESULT STDMETHODCALLTYPE SetWebsiteInfo(const TWebsiteInfo* website) override;
  void STDMETHODCALLTYPE SetNotifyCallback(IUnknown* callback, bool attach) override;
  IUnknown* STDMETHODCALLTYPE GetNotifyCallback() override;
  HRESULT STDMETHODCALLTYPE SetAlbum2(TAlbumInfo* album) override;
  HRESULT STDMETHODCALLTYPE SetFolder2(TFolderInfo* folder) override;
  HRESULT STDMETHODCALLTYPE GetHtmlExportCode(DWORD albumId, WCHAR* buffer, DWORD bufferSize) override;

  // The HTTP part's progress of the client's own downloads and uploads, passed to the host's interfaces.
  HRESULT STDMETHODCALLTYPE OnDownloadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;
  HRESULT STDMETHODCALLTYPE OnUploadProgress(CRkHttpFile* source, BYTE percent, BYTE max) override;

  // The session's addresses from the service list: the album site, the user's website and the media pool.
  const CString& AlbumSiteUrl() const { return m_albumSiteUrl; }
  const CString& WebsiteUrl() const { return m_websiteUrl; }
  const CString& MediaPoolUrl() const { return m_mediaPoolUrl; }

  // The transfers with the host's progress interfaces opened around them and closed on every path.
  HRESULT DownloadWithProgress(const CString& url, const CString& targetPath);
  HRESULT UploadWithProgress(const CString& url, const CString& filePath, IXMLDOMDocument** response);

 protected:
  // Stops the keep-alive worker, logs out and empties the cache.
  ~CRkXmlApi() override;

 private:
  // Which of the host's progress calls a report makes: downloads, album deletions and archive pages take download
  // progress and stop on E_NOTIMPL; uploads take upload progress and accept it.
  enum class EProgressKind { kDownload, kUpload };

  // The archive list's progress over the host's interfaces, for LoadArchiveContent.
  class CArchiveProgress final : public IRkArchiveProgress {
   public:
    explicit CArchiveProgress(CRkXmlApi& client) : m_client(client) {}
    void Open() override;
    HRESULT Report(DWORD percent) override;
    HRESULT Close() override;

   private:
    CRkXmlApi& m_client;
  };

  // The helpers of the media, transfer and account operations, each defined in its operations' file.
  friend struct XmlApiMediaSteps;
  friend struct XmlApiTransferSteps;
  friend struct XmlApiAccountSteps;

  // Sends the request through the session's transport; a failure logs both documents' parse-error information.
  HRESULT Exchange(IXMLDOMDocument* request, CComPtr<IXMLDOMDocument>& response);
  // The lazy tree load of the read operations: loads while the tree holds no folders or no tree document (a failed
  // load leaves the archive folder alone), S_OK once it holds both, else the load's failure (E_FAIL for a success).
  HRESULT RequireFolderTree();
  // The album search of the media operations: the folders from the last to the first, the first one whose albums
  // hold the id; an empty entry ends the search.
  CRkAlbum* SearchAlbum(DWORD albumId) const;

  // The two forms of the change requests: named by the record's id, or the values alone.
  HRESULT ChangeFolder(TFolderInfo* folder, bool named);
  HRESULT ChangeAlbum(TAlbumInfo* album, bool named);
  // Loads the album's content and deletes its items one by one through DeleteMedia with progress; the first
  // failure ends it.
  HRESULT DeleteAlbumMedia(DWORD albumId);
  // The moves of MoveToPosition by kind, each sending its request before the cache is reordered.
  HRESULT MoveMediaPosition(DWORD albumId, DWORD mediaId, DWORD position);
  HRESULT MoveFolderPosition(DWORD folderId, DWORD position);
  HRESULT MoveAlbumPosition(DWORD folderId, DWORD albumId, DWORD position);

  // The progress protocol: takes the host's status and transfer callbacks and the transfer callback's dialog and
  // opens them; reports a percentage with a text; closes and releases them, giving the dialog's close result in
  // place of the operation's when a dialog was open.
  void OpenProgress();
  HRESULT ReportProgress(DWORD percent, const CString& text, EProgressKind kind);
  HRESULT CloseProgress(HRESULT result);

  // Log-in steps: the mandant, asked of the host once per object, and the service addresses of the service list.
  void DetermineMandant();
  HRESULT ReadServiceAddresses(IXMLDOMDocument* serviceList);
  // Forgets the session values and the cache; the worker must be stopped first.
  void ClearSession();

  IUnknown* m_notifyCallback = nullptr;
  std::atomic<LONG> m_refs{1};
  CComPtr<IXMLDOMDocument> m_treeDocument;
  CString m_loginName;
  CString m_serviceUrl;
  CString m_albumSiteUrl;
  CString m_websiteUrl;
  CString m_mediaPoolUrl;
  CString m_sessionId;
  std::unique_ptr<CRkInternetSession> m_internetSession;
  BOOL m_loggedIn = FALSE;
  TWebsiteInfo m_websiteInfo{sizeof(TWebsiteInfo), 0, 0, 0};
  // Set once the host was asked for the mandant; the mandant itself lives with the transport.
  bool m_mandantKnown = false;
  CComPtr<IRkQsaCB_ActionStatusInfo> m_statusCallback;
  CComPtr<IRkQsaCB_TransferStatus> m_transferCallback;
  CComPtr<IRkQsaCB_ProgressDialog> m_progressDialog;
  // Shared with the keep-alive worker, which refreshes the session through it: the worker never holds the object.
  std::shared_ptr<CRkAlbumTransport> m_transport;
  std::unique_ptr<CXmlApiKeepAlive> m_keepAlive;
  CRkFolderTree m_folders;
};
