// The uploads of single files that the album pages order, and the service headers of their requests.
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/com/Stream.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaHostFileCopy.h"
#include "qsa/core/RkQsaServiceHeaders.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

constexpr UINT IDS_INTERNAL_ERROR = 67;
constexpr UINT IDS_NO_XMLHTTP = 78;
constexpr UINT IDS_REQUEST_FAILED = 79;

}  // namespace

void CRkQsa::FillServiceHeaders(CMapStringToString& headers) {
  CString mandator;
  GetMandator(&mandator, nullptr);
  FillAlbumServiceHeaders(headers, mandator);
}

// Must run between open and send, because XMLHTTP accepts request headers only in that state. A
// null request is ignored, and the result of a single header is not checked, so one refused header
// does not stop the rest.
void CRkQsa::SetRequestHeaders(IXMLHTTPRequest* request) {
  if (request == nullptr) return;
  CMapStringToString headers;
  FillServiceHeaders(headers);
  POSITION position = headers.GetStartPosition();
  while (position != nullptr) {
    CString name;
    CString value;
    headers.GetNextAssoc(position, name, value);
    // A header without a value is left out of the request instead of being sent empty.
    if (value.IsEmpty()) continue;
    CComBSTR headerName(name.GetString());
    CComBSTR headerValue(value.GetString());
    request->setRequestHeader(headerName, headerValue);
  }
}

// An empty name matches anything. With both names empty the first file of the first album that has
// files is taken; with only an album name, the first file of that album. m_AlbumNames and
// m_AlbumFiles run in parallel, so one index must mean the same album in both. The reference
// points at an entry of m_AlbumFiles and holds only while that entry exists.
const _TCBFileInfo& CRkQsa::SelectUploadFile(const CString& fileName, const CString& albumName) {
  for (size_t album = 0; album < m_AlbumFiles.size(); ++album) {
    if (!albumName.IsEmpty() && m_AlbumNames[static_cast<INT_PTR>(album)] != albumName) continue;
    for (const auto& file : m_AlbumFiles[album]) {
      if (fileName.IsEmpty() || FieldText(file->name, sizeof file->name / sizeof(WCHAR)) == fileName) return *file;
    }
  }
  // No value is returned here, so this function relies on ThrowError not coming back.
  ThrowError(nullptr, __LINE__, E_INVALIDARG);
}

// Gives back a stream with its own copy of the bytes, set to its start. The host's buffer can
// therefore be freed as soon as this returns.
CComPtr<IStream> CRkQsa::CopyToStream(const BYTE* bytes, DWORD size) {
  CComPtr<IStream> stream;
  // TRUE ties the memory to the stream: it is freed with the last reference, and nobody else may
  // free it.
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  if (!stream) ThrowError(nullptr, __LINE__, E_POINTER);
  ULONG written = 0;
  hr = stream->Write(bytes, size, &written);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  if (written != size) ThrowError(nullptr, __LINE__, E_OUTOFMEMORY);
  const LARGE_INTEGER start = {};
  // Write leaves the position behind the last byte, where a reader would find nothing.
  hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  return stream;
}

// Fetches one file from the host, copies it into a stream and starts a POST with it. The request
// is handed over while it may still be running, so the caller has to wait for its completion and
// release it. *request stays null when a step throws.
void CRkQsa::UploadFilesViaXmlHttp(IXMLHTTPRequest** request, const CString& fileName, const CString& albumName,
                                   const CString& uploadUrl, const _TCBUploadRestrict& restrictions) {
  if (request == nullptr) ThrowError(nullptr, __LINE__, E_POINTER, IDS_INTERNAL_ERROR);
  *request = nullptr;
  CString url = uploadUrl;
  StartKeepAlive();
  const _TCBFileInfo& file = SelectUploadFile(fileName, albumName);
  CComPtr<IRkQsaCB_Album> album = AskAlbumInterface();
  const bool useEx = (m_Flags & QSA_RUNFLAG_FILEINFO_EXTRA) != 0 && (!fileName.IsEmpty() || !albumName.IsEmpty());
  CRkHostFileCopy copy(album);
  HRESULT hr = copy.Get(file.album, file.file, restrictions, useEx, fileName, albumName);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  // The size is known only after the host has delivered the picture, so the address is completed
  // here, in a local copy.
  ReplaceSizePlaceholders(url, copy.Width(), copy.Height());
  CComPtr<IStream> body = CopyToStream(copy.Bytes(), copy.Size());
  hr = copy.Free();
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Generated POST URL='%s'", RedactSecrets(url).GetString());
  CComPtr<IXMLHTTPRequest> xmlHttp;
  hr = CoCreateCOMObject(xmlHttp, ReadXmlSetting(kXmlHttpKey, kXmlHttpDefault).GetString());
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr, IDS_NO_XMLHTTP);
  CComBSTR method(u"POST");
  CComBSTR address(url.GetString());
  // The true asks for an asynchronous request: send returns before the answer is there. An HRESULT
  // of success from send therefore says nothing about the HTTP status.
  hr = xmlHttp->open(method, address, CComVariant(true), CComVariant(u""), CComVariant(u""));
  if (FAILED(hr)) ThrowErrorText(__LINE__, hr, IDS_REQUEST_FAILED, url);
  SetRequestHeaders(xmlHttp);
  hr = xmlHttp->send(CComVariant(static_cast<IUnknown*>(body.p)));
  if (FAILED(hr)) ThrowErrorText(__LINE__, hr, IDS_REQUEST_FAILED, url);
  *request = xmlHttp.Detach();
  StopKeepAlive();
}

// Gets the file once and then posts it, up to the given number of attempts. A host with
// IRkQsaCB_Album2 may deliver either a buffer or a file path; any other host is asked through
// IRkQsaCB_Album and always ends up with a stream. Whether body is set decides which of the two
// posts is used.
void CRkQsa::UploadFilesViaHttpFile(IXMLDOMDocument** result, const CString& fileName, const CString& albumName,
                                    const CString& uploadUrl, const _TCBUploadRestrict& restrictions, LONG attempts) {
  if (result == nullptr) ThrowError(nullptr, __LINE__, E_POINTER, IDS_INTERNAL_ERROR);
  *result = nullptr;
  StartKeepAlive();
  const _TCBFileInfo& file = SelectUploadFile(fileName, albumName);
  _TCBUploadData2 data = {};
  data.size = kUploadData2Size;
  data.data.size = kUploadDataSize;
  CComPtr<IRkQsaCB_Album> album;
  CComPtr<IRkQsaCB_Album2> album2;
  // A failing QueryInterface leaves its pointer null, so the pointers themselves tell below what
  // the host supports.
  if (m_pCallback != nullptr) {
    m_pCallback->QueryInterface(IID_IRkQsaCB_Album, reinterpret_cast<void**>(&album));
    m_pCallback->QueryInterface(IID_IRkQsaCB_Album2, reinterpret_cast<void**>(&album2));
  }
  CComPtr<IStream> body;
  if (album2) {
    // The host gets a pointer it could write through, so it is given a copy and the caller's
    // limits stay as they are.
    _TCBUploadRestrict limits = restrictions;
    const HRESULT hr = album2->QSA_GetFile2(file.album, file.file, &limits, fileName, albumName, &data);
    LogHostFileCopy(u"QSA_GetFile2", file.album, file.file, hr, data.data);
    if (FAILED(hr)) {
      StopKeepAlive();
      ThrowError(nullptr, __LINE__, hr);
    }
    // Without a buffer body stays null, and PostHostFile sends the file that data.filePath names.
    if (data.data.ud_TargetBuf != nullptr) {
      // A buffer that cannot be given back is not posted either.
      if (!album) return;
      body = TakeHostBuffer(album, data.data);
    }
  } else {
    if (!album) ThrowError(nullptr, __LINE__, E_FAIL);
    const DWORD format = restrictions.format;
    const bool useEx = (m_Flags & QSA_RUNFLAG_FILEINFO_EXTRA) != 0 && (!fileName.IsEmpty() || !albumName.IsEmpty()) &&
                       format != QSA_FILETYPE_JPG;
    CRkHostFileCopy copy(album);
    HRESULT hr = copy.Get(file.album, file.file, restrictions, useEx, fileName, albumName);
    if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
    // PostWebFile takes the picture size and the number of bytes to send from this record, so the
    // copy's values must be moved over before the post.
    data.data.ud_width = copy.Width();
    data.data.ud_height = copy.Height();
    data.data.ud_TargetSize = copy.Size();
    body = CopyToStream(copy.Bytes(), copy.Size());
    hr = copy.Free();
    if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  }
  // The first post that succeeds leaves the function. An MFC exception uses up one attempt: with
  // attempts = 3 the file is posted at most three times, and with 0 not at all.
  for (LONG left = attempts; left > 0; --left) {
    try {
      if (body) {
        const HRESULT hr = PostWebFile(result, uploadUrl, fileName, data, body);
        if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
      } else {
        PostHostFile(result, uploadUrl, data);
      }
      return;
    } catch (CException* error) {
      // An MFC exception caught by pointer has to be deleted by its catcher, or it leaks.
      error->Delete();
    }
  }
}

// Adopt puts the buffer the host has already filled under the copy object, so that Free can give
// it back through the album interface. The bytes are copied first, because they are gone after
// Free.
CComPtr<IStream> CRkQsa::TakeHostBuffer(IRkQsaCB_Album* album, const _TCBUploadData& data) {
  CRkHostFileCopy copy(album);
  copy.Adopt(data);
  CComPtr<IStream> stream = CopyToStream(copy.Bytes(), copy.Size());
  const HRESULT hr = copy.Free();
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
  return stream;
}
