// The two posts of the upload through the HTTP client: the host's file as multipart form data, and the bytes of a
// stream in chunks through the Internet layer with their progress text.
#include <algorithm>
#include <memory>
#include <string>

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/kernel/Clock.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/InternetSettings.h"
#include "qsa/base/Utf8Text.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaHttpPost.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

constexpr UINT IDS_SENDING = 11;
constexpr UINT IDS_TRANSFER = 16;
constexpr UINT IDS_TRANSFER_STATUS = 98;
constexpr DWORD kHttpOk = 200;
// The HTTP client's mode of the file post: interactive, with the online check.
constexpr DWORD kFilePostMode = HTTPFILE_MODE_INTERACTIVE | HTTPFILE_MODE_CHECK_ONLINE;

// Puts the text of the step and the name into the IDS_TRANSFER pattern. The name may also be a
// whole status line from FormatTransferStatus.
CString TransferText(UINT stepId, const CString& name) {
  CString stepText;
  stepText.LoadString(stepId);
  CString text;
  text.Format(IDS_TRANSFER, stepText.GetString(), name.GetString());
  return text;
}

// The size of the picture the host delivered, read out of the packed record.
void ReplaceSizePlaceholders(CString& url, const _TCBUploadData2& data) {
  const DWORD width = data.data.ud_width, height = data.data.ud_height;
  ::ReplaceSizePlaceholders(url, width, height);
}

}  // namespace

// Estimates the time left from the average rate so far. With 1,000,000 of 3,000,000 bytes done in
// 10 seconds, 2,000,000 * 10 / 1,000,000 gives 20 seconds, shown as 00:00:20. A remainder of 3725
// seconds is shown as 01:02:05.
void CRkQsa::FormatTransferStatus(CString& text, const CString& name, INT64 done, INT64 total, DWORD seconds) {
  // No rate can be worked out before the first byte and the first full second, and both would
  // divide by or multiply with zero. The text is then just the name.
  if (done <= 0 || seconds == 0 || done > total || total < 1) {
    text = name;
    return;
  }
  // (total - done) / (done / seconds), reordered so that a rate below one byte a second divides by nothing smaller
  // than one byte.
  const INT64 remaining = (total - done) * static_cast<INT64>(seconds) / done;
  CString time;
  time.Format(u"%02d:%02d:%02d", static_cast<int>(remaining / 3600), static_cast<int>(remaining / 60 % 60),
              static_cast<int>(remaining % 60));
  text.Format(IDS_TRANSFER_STATUS, name.GetString(), FormatByteSize(done).GetString(),
              FormatByteSize(total).GetString(), time.GetString());
}

// Posts the file by its path, so the HTTP client reads it itself and no stream is needed. A
// failure is thrown, which the attempt loop of UploadFilesViaHttpFile catches.
void CRkQsa::PostHostFile(IXMLDOMDocument** result, const CString& uploadUrl, const _TCBUploadData2& data) {
  CB_SetStatus(1, 100);
  CString url = uploadUrl;
  ReplaceSizePlaceholders(url, data);
  const CString path = FieldText(data.filePath, sizeof data.filePath / sizeof(WCHAR));
  CRkCommunityBase::ResetUpload();
  const HRESULT hr = CRkCommunityBase::UploadXML(url, path, result, TRUE, u"multipart/form-data", kFilePostMode);
  // Progress and keep-alive are ended before hr is looked at, so a failed result goes through the
  // same steps as a good one.
  CB_SetStatus(-1, -1);
  StopKeepAlive();
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr);
}

// Sends the stream and parses the answer into a document that the caller owns. An empty answer is
// no error: the result is then a success code with *result still null, so callers must check both.
HRESULT CRkQsa::PostWebFile(IXMLDOMDocument** result, const CString& uploadUrl, const CString& fileName,
                            const _TCBUploadData2& data, IStream* body) {
  if (result == nullptr || body == nullptr) return E_POINTER;
  *result = nullptr;
  // The placeholders are replaced in a copy, so the next attempt starts from the unchanged
  // address.
  CString url = uploadUrl;
  ReplaceSizePlaceholders(url, data);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Generated POST URL='%s'", RedactSecrets(url).GetString());
  std::string answer;
  HRESULT hr = PostStream(url, fileName, data.data.ud_TargetSize, body, answer);
  StopKeepAlive();
  CB_SetStatus(-1, -1);
  if (FAILED(hr) || answer.empty()) return hr;
  try {
    CComPtr<IXMLDOMDocument> document;
    hr = CreateXmlDomDocument(document);
    if (FAILED(hr)) return hr;
    XmlLoadFromMemory(document, reinterpret_cast<const BYTE*>(answer.data()), static_cast<UINT32>(answer.size()));
    *result = document.Detach();
  } catch (CException* error) {
    // *result is set only after loading has finished, so it is still null here.
    error->Delete();
    return E_FAIL;
  }
  return S_OK;
}

// Opens the request, announces the total length, sends the bytes in chunks and reads the answer.
// Any failing step ends it at once with its HRESULT; PostWebFile then resets the progress display
// for all of these exits.
HRESULT CRkQsa::PostStream(const CString& url, const CString& fileName, DWORD total, IStream* body,
                           std::string& answer) {
  const LARGE_INTEGER start = {};
  // An earlier attempt may have read the stream to its end. Without the rewind a retry would find
  // no bytes.
  HRESULT hr = body->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  CRkQsaHttpPost post;
  hr = post.Open(url);
  if (SUCCEEDED(hr)) hr = post.AddHeaders(u"Accept: text/html\r\nUser-Agent: PostWebFile/1.0\r\n");
  if (SUCCEEDED(hr)) hr = post.Begin(total);
  if (FAILED(hr)) return hr;
  // At least 1, because the value is used as a divisor and as the buffer size.
  const DWORD chunk = static_cast<DWORD>(std::max(1, GetInternetBufferSize()));
  CB_SetStatus(0, total / chunk);
  CB_SetAddInfo(TransferText(IDS_SENDING, fileName));
  const auto buffer = std::make_unique<BYTE[]>(chunk);
  const DWORD startSecond = GetTickCount() / 1000;
  DWORD lastSecond = startSecond;
  DWORD written = 0;
  LONG chunks = 0;
  while (written < total) {
    ULONG read = 0;
    // The last read is cut to what is left, so no more than the announced length is sent. With
    // full reads, 10000 bytes in chunks of 4096 go out as 4096, 4096 and 1808.
    hr = body->Read(buffer.get(), std::min(chunk, total - written), &read);
    if (FAILED(hr)) return hr;
    // The stream ended before the announced total. Going on would loop forever, since written no
    // longer grows.
    if (read == 0) return E_FAIL;
    hr = post.Write(buffer.get(), read);
    if (FAILED(hr)) return hr;
    written += read;
    ++chunks;
    const DWORD second = GetTickCount() / 1000;
    // Limits the display to one update a second, however fast the chunks go out.
    if (second - lastSecond >= 1) {
      lastSecond = second;
      CB_SetStatus(chunks, -1);
      CString status;
      FormatTransferStatus(status, fileName, written, total, second - startSecond);
      CB_SetAddInfo(TransferText(IDS_SENDING, status));
    }
  }
  hr = post.End();
  if (FAILED(hr)) return hr;
  const DWORD status = post.GetStatus();
  // Only 200 counts as success; other 2xx codes are treated as failures too.
  if (status != kHttpOk) {
    LogPrintf(g_pBasicLog, LOG_ERR, u"PostWebFile: the service answered HTTP status %ld", status);
    return E_FAIL;
  }
  hr = post.ReadAnswer(answer);
  if (FAILED(hr)) return hr;
  // The conversion is for the log alone. The caller gets the raw bytes, which go to the XML parser
  // unchanged.
  const CString text = Utf8ToString(CStringA(answer.c_str(), static_cast<int>(answer.size())));
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"PostWebFile answer:\r\n%s", RedactSecrets(text).GetString());
  return S_OK;
}
