// The central service object: the one object through which the host reaches every online function. It implements
// the host's interfaces as base parts sharing one reference count, keeps the host pointer and the state of the run
// going on, and is listed among the live central objects of the process. CRkQsa2 is the class the exports create.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvekqsa/HostInfoRecords.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaFeatures.h"
#include "orvekqsa/IRkQsaImpersonation.h"
#include "orvekqsa/IRkQsaLogSink.h"
#include "orvekqsa/IRkQsaServiceInfo.h"
#include "orvekqsa/IRkQsaWebBrowser.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/com/ComPtr.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa/album/RkXmlApi.h"
#include "qsa/base/TimerThread.h"
#include "qsa/core/RkCommunityBase.h"
#include "qsa/core/RkQsaInterfaces.h"
#include "qsa/core/RkQsaParts.h"
#include "qsa/core/RkUserDataEx.h"
#include "qsa/dialogs/RkQsaDlgOwner.h"
#include "qsa/dialogs/RkWebBrowser.h"
#include "qsa/transport/NetworkStatistics.h"

class CRkQsaBrowserServicesSink;
class CRkQsaDlgBase;
class CRkMusicShopObject;
class CRkQuimbrel;
class CWnd;
class CMusicShopAsyncDownloadDlg;
struct _TCBFileInfo;
struct _TCBUploadData;
struct _TCBUploadData2;
struct _TCBUploadRestrict;
struct IRkQsaCB_Album;

// The settings of the page host's UI handler that every run starts from.
inline constexpr DWORD kDefaultContextMenuMask = 20;
inline constexpr DWORD kDefaultHostInfoFlags = 0x4008;
// Service records the object keeps, one per start action.
inline constexpr DWORD kServiceRecordCount = 6;
// The setting of section qsa with the salt of the album pages' token, which the album service shares, and its
// default.
inline constexpr WCHAR kPageTokenSaltKey[] = u"page_token_salt";
inline constexpr WCHAR kPageTokenSaltDefault[] = u"Zq7mRw2k";
// Time between two refresh requests of an upload's keep-alive.
inline constexpr UINT kKeepAliveIntervalMs = 120000;

class CRkQsa : public IRkQsa,
               public IRkQsaServiceInfo,
               public IRkQsaMusicShop,
               public IRkQsaGetLogfile,
               public IDocHostUIHandler,
               public CRkXmlApi,
               public IRkQsa_PodcastInfo,
               public IRkQsa_WebBrowserEx,
               public IRkNotifyEvents,
               public IRkNotifyMimeEvents2,
               public CRkNewsFeedPart,
               public IRkCommunity,
               public CRkCommunityBase,
               public IRkNotifyExtendedMenuEvents,
               public CRkUserDataEx,
               public CRkScreenSharingPart,
               public CRkKnowledgeBasePart,
               public CRkCommunicatorPart,
               public IOleCommandTarget,
               public IRkInternet,
               public CRkMobileSyncPart,
               public CRkQsaPageDlgOwner {
 public:
  // Count 1, entered at the tail of the live objects, service records filled.
  CRkQsa();
  CRkQsa(const CRkQsa&) = delete;
  CRkQsa& operator=(const CRkQsa&) = delete;

  // Every part's IUnknown; the mobile-sync part answers IUnknown. A null out pointer gives E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Destroys the object at 0.
  ULONG STDMETHODCALLTYPE Release() override;

  // IRkQsa
  HRESULT STDMETHODCALLTYPE QSA_GetQSAVersion(TQsaProductInfo* version) override;
  HRESULT STDMETHODCALLTYPE QSA_RunQSA(IUnknown* callback, DWORD action, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE QSA_GetLastError(WCHAR* buffer, DWORD* length) override;
  HRESULT STDMETHODCALLTYPE QSA_GetDesiredLanguage(IUnknown* callback, TDesiredLanguageList* languages) override;

  // IRkQsaServiceInfo
  HRESULT STDMETHODCALLTYPE GetServiceCount(DWORD* count) override;
  HRESULT STDMETHODCALLTYPE GetServiceByIndex(DWORD index, _TServiceInfo** service) override;
  HRESULT STDMETHODCALLTYPE GetServiceById(DWORD id, _TServiceInfo** service) override;
  HRESULT STDMETHODCALLTYPE GetServiceDisplayInfo(TServiceDisplayInfo* info) override;

  // IRkQsaMusicShop
  HRESULT STDMETHODCALLTYPE QSA_MusicShop_Open(IUnknown* callback, HWND parent, const RECT* position,
                                               DWORD flags) override;
  HRESULT STDMETHODCALLTYPE QSA_MusicShop_Navigate(HWND window, const TMusicShopSearchInfo* search) override;

  // IRkQsaGetLogfile
  HRESULT STDMETHODCALLTYPE QSA_Logfile_Save(const WCHAR* fileName, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE QSA_Logfile_Stream(TQsaLogfileStreamCallback callback, void* context,
                                               DWORD flags) override;
  HRESULT STDMETHODCALLTYPE QSA_Logfile_Set(const WCHAR* fileName, BOOL append, DWORD level, DWORD minSize,
                                            DWORD maxSize, BOOL delayed) override;

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                            IDispatch* element) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                                   IUnknown* document) override;
  HRESULT STDMETHODCALLTYPE HideUI() override;
  HRESULT STDMETHODCALLTYPE UpdateUI() override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(const RECT* border, IUnknown* window, BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, const GUID* group, DWORD command) override;
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(WCHAR** key, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown* dropTarget, IUnknown** replacement) override;
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD flags, WCHAR* url, WCHAR** translated) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IUnknown* data, IUnknown** filtered) override;

  // IRkQsa_PodcastInfo
  HRESULT STDMETHODCALLTYPE GetLanguageName(DWORD index, WCHAR* buffer, DWORD capacity) override;
  HRESULT STDMETHODCALLTYPE GetLanguageLcid(DWORD index, DWORD* lcid) override;
  HRESULT STDMETHODCALLTYPE GetLanguageCode(DWORD index, WCHAR* buffer, DWORD capacity) override;

  // IRkQsa_WebBrowserEx
  HRESULT STDMETHODCALLTYPE CreateBrowser(IUnknown* callback, HWND parent, const RECT* rect, const WCHAR* name,
                                          DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ShowServicesPage(const WCHAR* page) override;
  HRESULT STDMETHODCALLTYPE DestroyBrowser() override;
  HRESULT STDMETHODCALLTYPE UnregisterMimeFilter() override;
  HRESULT STDMETHODCALLTYPE RegisterMimeFilter(const WCHAR* mimeTypes, const WCHAR* nameSpaces) override;
  HRESULT STDMETHODCALLTYPE RegisterDefaultMimeFilter() override;
  HRESULT STDMETHODCALLTYPE SetContextMenuFlags(void* reserved, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE SetExtendedContextMenu(void* reserved, const TExtendedMenuInfo* menu) override;

  // IRkNotifyEvents
  HRESULT STDMETHODCALLTYPE NotifyCreate(HWND browserWindow, IWebBrowser2* browser) override;
  HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND browserWindow) override;
  HRESULT STDMETHODCALLTYPE NotifySecure(BOOL https) override;
  HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override;
  HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override;
  HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR text) override;
  HRESULT STDMETHODCALLTYPE NotifyProgress(long progress, long maximum) override;
  HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR title) override;
  HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override;

  // IRkNotifyMimeEvents2
  HRESULT STDMETHODCALLTYPE NotifyResultDocument(CString url, IXMLDOMDocument* document) override;
  HRESULT STDMETHODCALLTYPE NotifyData(CString url, const BYTE* data, INT64 size) override;
  HRESULT STDMETHODCALLTYPE NotifyTransferProgress(CString url, INT64 received, INT64 total) override;
  HRESULT STDMETHODCALLTYPE NotifyTransferStart(CString url, INT64 total, CStringArray* headerLines) override;
  HRESULT STDMETHODCALLTYPE NotifyTerminateReport(BOOL completed) override;
  HRESULT STDMETHODCALLTYPE NotifyResponseStart(CString url) override;
  HRESULT STDMETHODCALLTYPE NotifyResponseComplete() override;
  HRESULT STDMETHODCALLTYPE NotifyDataChunk(const BYTE* data, DWORD size) override;

  // The news feed's resource-file hook.
  HINSTANCE STDMETHODCALLTYPE LoadResourceLibrary(IUnknown* callback) override;

  // IRkNotifyExtendedMenuEvents
  HRESULT STDMETHODCALLTYPE NotifyMenuCommand(UINT commandId, IHTMLElement* element) override;
  HRESULT STDMETHODCALLTYPE NotifyMenuItemState(UINT itemId, IHTMLElement* element) override;

  // IOleCommandTarget
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;

  // IRkInternet
  HRESULT STDMETHODCALLTYPE IsOffline(const WCHAR* checkUrl, void* reserved, WORD flags) override;
  HRESULT STDMETHODCALLTYPE SetOffline(BYTE offline, void* reserved, BYTE flags) override;
  HRESULT STDMETHODCALLTYPE UploadFile(const WCHAR* url, const WCHAR* file, IUnknown* callback, IStream** response,
                                       DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DownloadFile(const WCHAR* url, const WCHAR* targetPath, WCHAR* nameBuffer,
                                         DWORD bufferSize, IUnknown* callback, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE ResetSettings(DWORD reserved1, DWORD reserved2) override;

  // The per-run reset: no running dialog, no abort, the UI handler's defaults, no last error, no collected albums,
  // no status text, no keep-alive.
  void ResetRunState();
  // Bits 8 to 15 of the run flags, the index of indexed settings; 0 without an object.
  static DWORD GetServicesVariant(const CRkQsa* object);
  // The same of this object, for the service dialogs.
  DWORD GetRunServicesVariant() override;

  // The number of live central objects of the process.
  static LONG GetInstanceCount();
  // Calls visit for each live object from the oldest on, under the global lock, until it answers true; true when
  // one did. visit must not log: the log's own lock comes before the global lock.
  static bool VisitLiveObjects(const std::function<bool(CRkQsa&)>& visit);

 protected:
  // Removed from the live objects; the host's browser window closed.
  ~CRkQsa() override;

  // The six service records, ids in action order; the array is emptied first.
  void FillServiceInfo();

  // The reference count every part shares.
  std::atomic<LONG> m_RefCount{1};

  // The host pointer every host callback is asked of; null when the object has none.
  IUnknown* m_pCallback = nullptr;
  DWORD m_Action = 0;
  DWORD m_Flags = 0;
  CRkQsaDlgBase* m_pActiveDlg = nullptr;
  // Guards m_LastError.
  CCriticalSection m_LastErrorLock;
  CString m_LastError;
  // Temporary files deleted when a dialog ends.
  CStringArray m_TempFiles;
  std::atomic<bool> m_AbortRequested{false};

  // The page host's UI handler settings.
  DWORD m_IE_ShowContextMenu = kDefaultContextMenuMask;
  bool m_IE_HandleCtrlN = false;
  bool m_IE_HandleBackspace = true;
  DWORD m_IE_HostInfoFlags = kDefaultHostInfoFlags;
  DWORD m_IE_DoubleClick = 0;

  // The browser window made for the host, its control, the host's browser callback and status callback.
  CRkWebBrowser* m_pHostBrowser = nullptr;
  IWebBrowser2* m_pHostBrowserControl = nullptr;
  IUnknown* m_pHostBrowserCallback = nullptr;
  CString m_HostBrowserUrl;
  IRkQsaCB_ActionStatusInfo* m_pHostStatusCallback = nullptr;
  CStringArray m_MimeHeaderLines;
  // Rate and remaining time of a caught transfer, reported at the transport's callback interval.
  CRkNetworkStatistics m_NetStats;

  // Counter of unique temporary names.
  LONG m_TempCounter = 0;

  // The albums collected for the album service: names, ids, file counts, and the accepted files of each.
  CStringArray m_AlbumNames;
  CStringArray m_AlbumIds;
  CDWordArray m_FileCounts;
  std::vector<std::vector<std::shared_ptr<_TCBFileInfo>>> m_AlbumFiles;
  CString m_LastStatusText;

  // The partner-download dialog waiting to run, owned.
  CRkQuimbrel* m_pPendingQuimbrel = nullptr;
  // The open music-shop windows by window handle.
  std::unordered_map<HWND, CRkMusicShopObject*> m_MusicShopWindows;
  // The asynchronous music-download dialog, owned.
  CMusicShopAsyncDownloadDlg* m_pAsyncDownloadDlg = nullptr;

  // Service records, mandators and the overrides of the user data and community base: what the central object
  // knows better than its parts.
 public:
  // IRkCommunity, on the user data's plug-ins.
  HRESULT STDMETHODCALLTYPE GetCommunityList(IUnknown* context, DWORD kind, TCommunityInfo* list) override;
  HRESULT STDMETHODCALLTYPE InvokeCommunityWithData(void* data, DWORD id, DWORD value) override;
  HRESULT STDMETHODCALLTYPE InvokeCommunityWithId(DWORD id) override;
  HRESULT STDMETHODCALLTYPE MapCommunityId(DWORD id, DWORD* serviceId) override;
  HRESULT STDMETHODCALLTYPE QueryCommunities(IUnknown* context, DWORD id, DWORD* count) override;
  // The community base used as a community forwards to the plug-in of the id.
  HRESULT STDMETHODCALLTYPE InvokeWithData(void* data, DWORD id, DWORD value) override;
  HRESULT STDMETHODCALLTYPE InvokeWithId(DWORD id) override;
  HRESULT STDMETHODCALLTYPE MapId(DWORD id, DWORD* serviceId) override;

  // The user data's mandator: the one named in the host's product information; empty on any error.
  CString* STDMETHODCALLTYPE GetMandator(CString* out, IUnknown* callback) override;
  // "p*m#a": the product id before the first '*' or '#', the mandator after a '*', the partner after a '#'; a later
  // '*' or '#' switches again and the separators are dropped. The one parser of product names.
  static void SplitProductName(const CString& name, CString& productId, CString& mandator, CString& partner);
  static CString GetMandatorFromProductName(const CString& productName);
  // The user-visible name of the album service: with fromMandator and an impersonated mandator, that mandator's
  // registered name; otherwise setting uservisname of section qsa, else string 48.
  void GetUserVisibleName(CString& name, bool fromMandator) override;
  // The record of the current run action lists the host file type.
  bool IsFileTypeAccepted(DWORD fileType);

  // The mandators registered under the function "orvekqsa_v2": each one's start address ("url") and visible name
  // ("name"). Reading one that is not registered raises E_FAIL.
  void RegisterMandator(const WCHAR* mandator, const WCHAR* startUrl, const WCHAR* name, bool force);
  CString GetRegisteredMandatorName(const WCHAR* mandator);
  CString GetRegisteredMandatorUrl(const WCHAR* mandator);
  // The registered mandators with their names, for the host; those without a readable name are left out.
  void GetRegisteredMandatorList(std::vector<_TMandatorInfo>& list);
  // The mandator the host acts as, asked of the host pointer; empty when it names none.
  void GetImpersonatedMandator(CString& mandator);

 protected:
  // The service directory's addresses of the service being run.
  TServiceUrls m_ServiceUrls = {};
  // The host log output's access to the host pointers. The pointer changes under the global lock, and the output
  // takes it with a reference under that lock, so no pointer is released while the output is using it.
  friend class C_BasicLog_LogOutByCallback;
  // A run's loan of the caller's callback goes through ExchangeHostPointer as well.
  friend class CComAttach;
  // The log sink of the first live object, oldest first, whose host pointer offers one, with a reference; null
  // for none. Each host is asked under the global lock: its QueryInterface must not create central objects.
  static IRkQsaCB_LogSink* FindHostLogSink();
  // Puts next in place of the host pointer under the global lock and answers the previous one; references are the
  // caller's.
  IUnknown* ExchangeHostPointer(IUnknown* next);

 protected:
  // The host callbacks and the run operation. Each wrapper asks callback, or the host pointer when it is null.
  // The source name the support line of the object's errors shows.
  static constexpr LPCWSTR kErrorSource = u"qsa\\orvekqsaobject";
  // Makes module the current resource module through the application object when there is one.
  static void MakeResourcesCurrent(HINSTANCE module);
  // The host's parent window for dialogs; null when not offered or failed.
  HWND CB_GetParentWindow();
  // Latched: once the host asked to abort, true until the next run's reset without asking again.
  bool CB_IsAbortRequested() override;
  void SetAbortRequested() override;
  // The host's language id, 0 when not offered or failed.
  DWORD GetAppLanguage(IUnknown* callback);
  // The host's language code, empty when not offered or failed.
  void GetAppLanguageText(CString& code, IUnknown* callback);
  // The product record: the host's, or "/test" and the host program's version; a client GUID kept in the settings;
  // product id, mandator and partner each overridable by a setting. A failing host call raises the error.
  HRESULT GetProductInfo(TQsaProductInfo* product, IUnknown* callback) override;
  static CString JoinProductName(const CString& productId, const CString& mandator, const CString& partner);
  // Up to four 16-bit numbers separated by '.'; a number that is missing stays as it was.
  static void ParseVersionText(const CString& text, DWORD (&numbers)[4]);
  // The host's export and podcast facts: without a host pointer, or a query that gives nothing without saying
  // E_NOINTERFACE, the error E_POINTER is raised; E_NOINTERFACE is answered; else the host's result.
  HRESULT CB_GetExportInfo(TQsaExportInfo* info);
  HRESULT CB_GetPodcastInfo(TQsaPodcastInfo* info);
  // The partner download's parameters, logged without the scramble key; a missing interface or a failed call
  // raises the error.
  void CB_GetQuimbrelDownload(TQuimbrelDownloadInfo* info) override;
  void CB_GetQuimbrelSetting(TQuimbrelDownloadInfo* info) override;
  // The host's extra settings files go in front of the settings store, the host's last one first.
  void AddHostIniFiles(IUnknown* callback);
  // The status info text for the host; a repeat of the last text reaches the host once. S_OK.
  HRESULT CB_SetAddInfo(LPCWSTR text) override;
  // The same with a string of the current resources.
  HRESULT CB_SetAddInfoRes(UINT stringId) override;
  // Progress for the host: a maximum of 0 or more opens the status, a current value above 0 sets it, a negative
  // one (or 0 without a maximum) closes it. Without the host's status interface the thread's messages are pumped.
  HRESULT CB_SetStatus(INT64 current, INT64 maximum);
  // False only when the host asks to hide its status line.
  bool CB_IsStatusLineShown() override;
  // The desired languages: a forced id or the host's list, then the fall-back languages. E_INVALIDARG without a list.
  HRESULT STDMETHODCALLTYPE GetDesiredLanguage(TDesiredLanguageList* languages, IUnknown* callback) override;
  // Raises the component's error for the run's error edge; messageId 0 gives no text beyond the support line.
  [[noreturn]] void ThrowError(LPCWSTR sourceFile, int line, HRESULT hr, UINT messageId = 0, LONG argument = 0);
  // The error edge of host-facing operations: takes and deletes the error, adds its text to the last error, shows
  // it in a box when the run flags are 0, and answers the HRESULT for the host.
  HRESULT TakeRunError(CException* error);

 private:
  // The run's body inside QSA_RunQSA once the object is known not to run already.
  HRESULT RunExclusive(IUnknown* callback, DWORD action, DWORD flags);
  // Runs the start action of an enabled service, or raises why it is not available.
  void StartServiceAction();
  // Asks the host pointer for iid for a record call: E_NOINTERFACE when it says so, the error E_POINTER when there
  // is no pointer or no answer otherwise, else call's result.
  HRESULT AskRecord(REFIID iid, const std::function<HRESULT(IUnknown*)>& call);
  // The partner-download call of slot 3 (download) or 4 (setting), with its log.
  void AskQuimbrel(TQuimbrelDownloadInfo* info, bool setting);
  // The pointer a wrapper asks: callback, or the host pointer when it is null.
  IUnknown* HostFor(IUnknown* callback) const;
  // Set while QSA_RunQSA runs, so that a second run on the object is refused.
  std::atomic<bool> m_RunActive{false};

  // Answers the part of the object for iid, without a reference; null for none. The host-callback ids are
  // answered only by a class that implements them.
  void* FindPart(REFIID iid);
  void* FindHostCallbackPart(REFIID iid);

  // Enter and leave the list of live objects under the global lock; each answers the count it left.
  LONG JoinLiveObjects();
  LONG LeaveLiveObjects();

  IRkQsaServiceInfo::_TServiceInfo m_ServiceInfo[kServiceRecordCount] = {};
  DWORD m_ServiceCount = 0;

  // The object's place in the list of live objects, guarded by the global lock.
  CRkQsa* m_pPrevLive = nullptr;
  CRkQsa* m_pNextLive = nullptr;

  // The host's albums collected for the album service, the engage request that tells the service of them, and the
  // temporary names of the files' local copies.
 public:
  // Collects the albums and accepted files of the host's album interface; thumbnail names go into thumbnailFolder,
  // or the temporary folder when it is null. A host failure of album count, name or file count is raised.
  void CB_FillAlbumInformation(LPCWSTR thumbnailFolder) override;
  // The engage request of the collected albums; the caller owns the document. Raises the component's error.
  void QSA_CreateEngageRequest(IXMLDOMDocument** document) override;
  // Stores the service's id of every collected album of that name and tells the host; failures are logged only.
  void CB_SetAlbumID(LPCWSTR albumName, LPCWSTR id) override;
  // A path of a file that does not exist yet: the source's name and extension, thread and counter, in folder (the
  // temporary folder when null), ending in extension; empty when none was free.
  void GetTempThumbnailName(CString& path, LPCWSTR source, LPCWSTR extension, LPCWSTR folder);
  // The non-empty temporary names of the collected files, album by album.
  void GetTempFileNames(CStringArray& names);

 private:
  // The collection's two passes over the host's albums; the first answers the sum of the host's file counts.
  DWORD CollectAlbums(IRkQsaCB_Album* album);
  void CollectFiles(IRkQsaCB_Album* album, LPCWSTR thumbnailFolder);
  // Reads one file's properties; false when its type is not accepted.
  bool ReadFileInfo(IRkQsaCB_Album* album, _TCBFileInfo& file, LPCWSTR thumbnailFolder);
  // The collection's status text with the numbers of albums and files.
  void SetCollectionStatus(LONG albums, LONG files);
  void MakeFileNamesUnique();
  void RemoveEmptyAlbums();
  // The engage request's parts, in the order they are written.
  void WriteClientInfo(IXMLDOMDocument* document, IXMLDOMElement* request);
  void WriteLanguages(IXMLDOMDocument* document, IXMLDOMElement* request);
  void WriteAlbums(IXMLDOMDocument* document, IXMLDOMElement* request);
  void WriteFile(IXMLDOMDocument* document, IXMLDOMElement* albumElement, const _TCBFileInfo& file);
  void WriteExportInfo(IXMLDOMDocument* document, IXMLDOMElement* request);
  void WritePodcastInfo(IXMLDOMDocument* document, IXMLDOMElement* request);
  void WriteLoginKey(IXMLDOMDocument* document, IXMLDOMElement* request);

  // The start actions of the run, the online check they and the dialogs use, and the owner's side of the
  // service dialogs.
 public:
  // True when the caller is to treat the network as offline; the check shows no offline message.
  bool CheckOffline(bool goOnline, HWND parent, LPCWSTR url) override;
  // The album pages' start address: setting starturl of section qsa, by default the impersonated mandator's
  // registered address (askMandator), the cached album address, the service directory's (askDirectory), or the
  // album service's retail information document.
  void GetStartUrl(CString& url, bool askMandator = false, bool askDirectory = false) override;

 protected:
  void QSA_StartAction_Default();
  void QSA_StartAction_PrintService();
  void QSA_StartAction_ShowServices();
  void QSA_StartAction_UpdateServices();
  void QSA_StartAction_Quimbrel();
  void QSA_StartAction_AutoSetting();
  // Action 0's listing: the registered mandators to the host's impersonation callback, which must be offered.
  void ListMandatorsToHost();
  // The dialogs' parent: the host's parent window when it is a window, else none.
  CWnd* GetDialogParent();
  // Runs the dialog modally as the active dialog.
  void RunServiceDialog(CRkQsaDlgBase& dialog);
  // Throws on the exception the dialog kept, if any, after setting run-flag bit 0 when markResult asks.
  void ThrowKeptException(CRkQsaDlgBase& dialog, bool markResult);
  // The pending partner dialog, created when none is pending; one whose window is gone is deleted first.
  CRkQuimbrel& GetPendingQuimbrel();
  // Runs the pending partner dialog's download or settings variant as the active dialog.
  void RunPendingQuimbrel(bool setting);
  // After a partner run: takes what the dialog kept, deletes the dialog when its window is gone, throws on.
  void EndQuimbrelRun();
  // Writes the allowed entries of a downloaded settings file into the settings store, deletes the file and tells
  // the user; nothing when the file cannot be read, the error raised when an entry could not be written.
  void ApplyDownloadedSettings(const CString& file);

  // The page host's UI handler that the album page dialog and the music shop install on their documents: which
  // context menus, host flags and keys the pages get, and the close address that ends the album pages.
 public:
  // Changes one answer of the handler by its name, compared without regard to case; a null, empty or unknown name
  // changes nothing.
  void QSA_SetIEHandler(const WCHAR* what, bool status) override;
  // The object's handler for ICustomDoc::SetUIHandler, without a reference added.
  IDocHostUIHandler* GetDocHostUIHandler() override;

  // The album service's answer to the engage request, the thumbnails it asks for, the uploads of single files the
  // pages order and the refresh requests that keep the service session alive meanwhile.
 public:
  // The first page's address from the engage response, with the page token in place of each "#"; stores the
  // refresh address and writes thumbnails when asked. A null document or a service error raises the error.
  void QSA_HandleEngageResponse(CString& pageUrl, IXMLDOMDocument* response) override;
  // Local copies of the accepted files as the restrictions describe, under their temporary names; a file that
  // fails is logged and skipped.
  void CB_WriteFilesToTemp(const _TCBUploadRestrict& restrictions);
  // The default upload: the selected file posted as the body of an asynchronous request the caller polls.
  void UploadFilesViaXmlHttp(IXMLHTTPRequest** request, const CString& fileName, const CString& albumName,
                             const CString& uploadUrl, const _TCBUploadRestrict& restrictions) override;
  // The upload through the HTTP client, up to attempts posts; *result stays null when none succeeded.
  void UploadFilesViaHttpFile(IXMLDOMDocument** result, const CString& fileName, const CString& albumName,
                              const CString& uploadUrl, const _TCBUploadRestrict& restrictions,
                              LONG attempts) override;
  // Posts the whole of body (rewound first) to the upload address; the answer document, when the service sent
  // one, goes to *result. S_OK, or the failure.
  HRESULT PostWebFile(IXMLDOMDocument** result, const CString& uploadUrl, const CString& fileName,
                      const _TCBUploadData2& data, IStream* body);
  // The album service's request headers on an XML HTTP request; null does nothing.
  void SetRequestHeaders(IXMLHTTPRequest* request) override;
  // 32 lower-case hexadecimal digits of the MD5 digest of prefix, the client GUID, suffix and the token salt.
  void MakeStartUrlToken(CString& token, const CString& prefix, const CString& suffix);
  // The progress text of a raw upload: the name with the amounts and the time left, or only the name while no rate
  // is known.
  void FormatTransferStatus(CString& text, const CString& name, INT64 done, INT64 total, DWORD seconds);
  // Deletes the temporary files and empties their list.
  void QSA_DeleteThumbnails();
  // Stops an older keep-alive thread and starts one for this upload; an upload goes on without one that cannot
  // start.
  void StartKeepAlive();
  // Wakes the upload's keep-alive thread, waits for it to end and releases its reference; harmless when none runs.
  void StopKeepAlive();
  bool KeepAliveRunning() const { return m_KeepAliveThread.Running(); }
  // One refresh request to the stored refresh address with the headers of the upload's start; nothing when the
  // address is empty. Failures are logged only.
  void SendRefreshRequest();

 private:
  // Raises the component's error with a message that takes one text.
  [[noreturn]] void ThrowErrorText(int line, HRESULT hr, UINT messageId, LPCWSTR text);
  // The restrictions of the thumbnails the engage response asks for.
  static _TCBUploadRestrict ThumbnailRestrictions(LONG maxWidth, LONG maxHeight);
  void SetRefreshUrl(const CString& url);
  // The service's request headers, by name.
  void FillServiceHeaders(CMapStringToString& headers);
  // The collected file an upload names; E_INVALIDARG, without a message, for none.
  const _TCBFileInfo& SelectUploadFile(const CString& fileName, const CString& albumName);
  // One thumbnail: the host's copy written to the temporary name, which is kept for deletion.
  void WriteThumbnail(const _TCBFileInfo& file, const CString& tempName, const _TCBUploadRestrict& restrictions);
  // A memory stream holding a copy of the bytes, at its start.
  CComPtr<IStream> CopyToStream(const BYTE* bytes, DWORD size);
  // The host's buffer of an upload copied into a stream and given back; the stream.
  CComPtr<IStream> TakeHostBuffer(IRkQsaCB_Album* album, const _TCBUploadData& data);
  // The file answer of an upload posted as multipart form data; the failure is raised.
  void PostHostFile(IXMLDOMDocument** result, const CString& uploadUrl, const _TCBUploadData2& data);
  // Posts total bytes of body from its start in chunks with progress; the whole answer of a 200 status.
  HRESULT PostStream(const CString& url, const CString& fileName, DWORD total, IStream* body, std::string& answer);
  // The host's album interface, asked anew; E_FAIL when it has none.
  CComPtr<IRkQsaCB_Album> AskAlbumInterface();
  // True when a keep-alive thread runs and the caller is not that thread; with a count of 1 the only reference
  // left is then the thread's.
  bool KeepAliveHoldsLastReference() const;
  // Sends refresh requests until StopKeepAlive; its reference on the object is taken by StartKeepAlive and
  // released by StopKeepAlive, so the thread never destroys the object.
  CTimerThread m_KeepAliveThread;
  // Guards m_RefreshUrl and m_RefreshHeaderLines, which engage responses and uploads set while a keep-alive thread
  // reads them.
  std::mutex m_RefreshUrlLock;
  // The refresh address of the last engage response; empty: no refresh requests.
  CString m_RefreshUrl;
  // The header lines of the refresh requests, made from the host's answers when the upload started.
  CString m_RefreshHeaderLines;

  // What the album page dialog asks of the object beyond the operations above.
 public:
  DWORD GetRunFlags() override;

  // The browser window made for the host: the host's callbacks asked anew for each event, the names and sizes of
  // the responses its MIME filter catches, their transfer status and the services start page.
 public:
  // One plain .htm or .html file name, which stays inside the services folder.
  static bool IsServicesPageName(const CString& name);
  // The leading decimal digits of the address's "fSize=" parameter; 0 when there are none or they overflow.
  static INT64 UrlSizeParameter(const CString& url);
  // The address's "fName=" parameter, else its path's file name, as one base-name component; empty when none.
  static CString UrlFileName(const CString& url);

 private:
  template <class Interface>
  CComPtr<Interface> AskBrowserCallback(REFIID iid) const {
    CComPtr<Interface> found;
    if (m_pHostBrowserCallback != nullptr) {
      m_pHostBrowserCallback->QueryInterface(iid, reinterpret_cast<void**>(&found));
    }
    return found;
  }
  static int BrowserCallbackLevel(HRESULT hr);
  // "*callback* operation(...) -> hres" at level 7, at level 3 when the call failed.
  void LogBrowserCallback(LPCWSTR operation, const void* callback, HRESULT hr) const;
  // The name of a caught response: the "filename=" of the kept header lines, else UrlFileName; one base-name
  // component or empty.
  CString ResponseName(const CString& url) const;
  // The host page's address up to its first '?', ending in '/'.
  CString HostPageFolder() const;
  // The transfer text and, with a known total, the share received, to the status callback; the last answer.
  HRESULT ReportTransferStatus(const CString& url, INT64 received, INT64 total);
  // Empties the status callback's text, closes it and lets it go; nothing without one.
  void CloseHostTransferStatus();
  void ReleaseHostStatusCallback();
  // Loads the page that started a caught transfer again, stopping the control first when it is busy.
  void ReloadHostPage();
  // The browser services' start page, or false with the error kept as the last error.
  bool FindServicesStartPage(CString& path);
  // Who asks for the services start page. Start action 2 fills the default name's "%s" with the language suffix and
  // takes an empty file for a missing one; the browser services keep the name as it stands and any file.
  enum class ServicesPageUse { kBrowserServices, kStartAction };
  // The path of the services start page, raising the component's error (messages 65 and 66).
  CString ServicesStartPage(ServicesPageUse use);
  // Lets the browser's sink go, which passes nothing on from then.
  void ReleaseBrowserSink();

  // The sink the host's browser window and its filters hold instead of the object; made with the first browser.
  CRkQsaBrowserServicesSink* m_pBrowserSink = nullptr;
};

// The created class: the host pointer given at construction, and the album client's callback is the object's.
class CRkQsa2 : public CRkQsa {
 public:
  // host may be null; it is kept with a reference of its own unless setting reset_callback says otherwise.
  explicit CRkQsa2(IUnknown* host);

  // With attach a non-null pointer replaces the current one (which is released) without a reference added, and
  // null clears it without releasing; without attach, an ordinary replacement.
  void STDMETHODCALLTYPE SetNotifyCallback(IUnknown* callback, bool attach) override;
  // The host pointer without a reference added.
  IUnknown* STDMETHODCALLTYPE GetNotifyCallback() override;

 private:
  // The host log output joins the log with the first object of the process and serves all.
  void AddHostLogOutput();
  // The log header of the application's logger, which ends with the list of settings files.
  void WriteLogHeader();
  // The list of settings files after the host's were added.
  void WriteAppHeader();
  // Lets go of the host pointer unless setting reset_callback of section main is 0.
  void ApplyResetCallback();
};
