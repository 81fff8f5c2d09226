// The album client's media tests: a host whose progress interfaces the test chooses, each call written into one
// ordered log with the result the test set for it, and a fixture with a logged-in client, the album service and a
// media site (downloads and uploads) on 127.0.0.1.
#pragma once

#include <string>
#include <vector>

#include "AlbumTestSupport.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "qsa/album/RkXmlApi.h"
#include "support/HttpTestServer.h"

namespace mediatest {

using albumtest::Answer;

class FakeHost final : public IRkQsaCB_ActionStatusInfo,
                       public IRkQsaCB_TransferStatus,
                       public IRkQsaCB_ProgressDialog {
 public:
  // Which interfaces the host offers.
  bool offersStatus = true;
  bool offersTransfer = true;
  bool offersDialog = true;
  // The results of the calls that can stop a transfer.
  HRESULT setStatusResult = S_OK;
  HRESULT setPositionResult = S_OK;
  HRESULT downloadResult = S_OK;
  HRESULT uploadResult = S_OK;
  HRESULT closeResult = S_OK;
  std::vector<std::string> calls;

  IUnknown* Callback() { return static_cast<IRkQsaCB_ActionStatusInfo*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = Callback();
    } else if (iid == IID_IRkQsaCB_ActionStatusInfo && offersStatus) {
      *object = static_cast<IRkQsaCB_ActionStatusInfo*>(this);
    } else if (iid == IID_IRkQsaCB_TransferStatus && offersTransfer) {
      *object = static_cast<IRkQsaCB_TransferStatus*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maximum) override { return Log("open " + std::to_string(maximum)); }
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 value) override {
    Log("status " + std::to_string(value));
    return setStatusResult;
  }
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override { return Log("close"); }
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override {
    lastInfo = text;
    return Log("info");
  }

  HRESULT STDMETHODCALLTYPE QSA_SetText(const char* text, DWORD) override {
    lastText = text;
    return Log("text");
  }
  HRESULT STDMETHODCALLTYPE QSA_Open(const WCHAR*, DWORD minimum, DWORD maximum) override {
    return Log("dialog " + std::to_string(minimum) + "-" + std::to_string(maximum));
  }
  HRESULT STDMETHODCALLTYPE QSA_SetPosition(BYTE percent) override {
    Log("position " + std::to_string(percent));
    return setPositionResult;
  }
  HRESULT STDMETHODCALLTYPE QSA_Close() override {
    Log("dialog close");
    return closeResult;
  }

  HRESULT STDMETHODCALLTYPE QSA_Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QSA_GetMandant(WCHAR*, UINT) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE QSA_GetProgressDialog(IRkQsaCB_ProgressDialog** dialog) override {
    *dialog = nullptr;
    if (!offersDialog) return E_NOINTERFACE;
    AddRef();
    *dialog = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_OnDownloadProgress(BYTE percent, BYTE maximum) override {
    Log("download " + std::to_string(percent) + "/" + std::to_string(maximum));
    return downloadResult;
  }
  HRESULT STDMETHODCALLTYPE QSA_OnUploadProgress(BYTE percent, BYTE maximum) override {
    Log("upload " + std::to_string(percent) + "/" + std::to_string(maximum));
    return uploadResult;
  }

  // The calls that name the given word, in order.
  std::vector<std::string> CallsOf(const std::string& word) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      if (call.rfind(word, 0) == 0) found.push_back(call);
    }
    return found;
  }

  int refs = 1;
  std::u16string lastInfo;
  std::string lastText;

 private:
  HRESULT Log(const std::string& call) {
    calls.push_back(call);
    return S_OK;
  }
};

// The folder tree the tests log in to: folder 5 with an image album (31), a video album (32), an audio album (33)
// and an album for pictures with sound (34).
inline std::string StandardTree() {
  return Answer("0",
                "<folder id=\"5\"><name>Reisen</name>"
                "<album id=\"31\"><name>Bilder</name><media_type>image</media_type></album>"
                "<album id=\"32\"><name>Filme</name><media_type>video</media_type></album>"
                "<album id=\"33\"><name>Musik</name><media_type>audio</media_type></album>"
                "<album id=\"34\"><name>Schau</name><media_type>image</media_type><media_type>audio</media_type>"
                "</album></folder>");
}

inline std::string MediaElement(int id, const std::string& children) {
  return "<media id=\"" + std::to_string(id) + "\">" + children + "</media>";
}

class MediaClientTest : public albumtest::AlbumServiceTest {
 protected:
  ~MediaClientTest() override {
    m_api->Logout();
    m_api->Release();
  }

  // Logs in with the site as album site and loads the standard tree.
  void LogIn() {
    m_service.Queue(1000, Answer("0", "<session_id>S1</session_id>"));
    m_service.Queue(200, Answer("0", "<services><service name=\"smhu\"><url>" + m_site.Url("/") +
                                         "</url></service></services>"));
    m_service.Queue(2000, StandardTree());
    ASSERT_EQ(m_api->Login(m_host.Callback(), m_service.Url("/xml").GetString(), u"anna", u"geheim"), S_OK);
    DWORD folders = 0;
    ASSERT_EQ(m_api->LoadFolderTree(&folders), S_OK);
  }

  // The content of an album: its media elements.
  void QueueContent(int albumId, const std::string& media) {
    m_service.Queue(2020, Answer("0", "<album id=\"" + std::to_string(albumId) + "\">" + media + "</album>"));
  }

  DWORD Count(DWORD albumId) {
    DWORD count = 0;
    EXPECT_EQ(m_api->GetMediaCount(albumId, &count), S_OK);
    return count;
  }

  std::vector<DWORD> Ids(DWORD albumId) {
    std::vector<DWORD> ids;
    const DWORD count = Count(albumId);
    for (DWORD i = 1; i <= count; ++i) {
      TMediaInfo media{};
      EXPECT_EQ(m_api->GetMediaInfo(albumId, i, &media), S_OK);
      const DWORD id = media.mediaId;  // a packed field is read by value, never bound to a reference
      ids.push_back(id);
    }
    return ids;
  }

  size_t Sent(int requestId) const { return m_service.Bodies(requestId).size(); }

  testsupport::HttpTestServer m_site;
  FakeHost m_host;
  CRkXmlApi* m_api = new CRkXmlApi;
};

}  // namespace mediatest
