// Shared pieces of the album client tests: an album service on 127.0.0.1 that answers each request kind from a
// queue, tells waiting tests of every request it took and can hold answers back; a host callback that offers the
// progress and mandant interfaces a test asks for and records their calls; and the fixture of a client object.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "qsa/album/AlbumTestSupport.h"
#include "qsa/album/RkXmlApi.h"

namespace xmlapitest {

using albumtest::Answer;
using requesttest::Text;
using requesttest::Wide;

// The answers of a log-in whose service list names the album site.
inline constexpr char kSessionAnswer[] = "<session_id>S77</session_id>";

class XmlApiService {
 public:
  XmlApiService() {
    m_server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Take(request.body), "text/xml; charset=utf-8");
    });
  }
  ~XmlApiService() { ReleaseHeld(); }

  // Answers of one request kind, in order; the last one again when they run out; status 0 without any.
  void Queue(int requestId, const std::string& answer) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_answers[requestId].push_back(answer);
  }
  // Requests of the kind wait for ReleaseHeld before they are answered.
  void Hold(int requestId) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_held[requestId] = true;
  }
  void ReleaseHeld() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_held.clear();
    m_changed.notify_all();
  }
  std::vector<std::string> Bodies(int requestId) const {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_bodies.find(requestId);
    return found == m_bodies.end() ? std::vector<std::string>() : found->second;
  }
  size_t Count(int requestId) const { return Bodies(requestId).size(); }
  // The request ids in arrival order.
  std::vector<int> Order() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_order;
  }
  // Waits until count requests of the kind arrived; false when they did not within a generous bound.
  bool WaitFor(int requestId, size_t count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_bodies[requestId].size() >= count; });
  }
  CString Url() const { return Wide(m_server.Url("/xml?lang=de")); }

 private:
  std::string Take(const std::string& body) {
    const int id = albumtest::AlbumService::RequestId(body);
    std::unique_lock<std::mutex> hold(m_lock);
    m_bodies[id].push_back(body);
    m_order.push_back(id);
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return !m_held[id]; });
    const std::vector<std::string>& queued = m_answers[id];
    if (queued.empty()) return Answer("0", "");
    size_t& served = m_served[id];
    return queued[std::min(served++, queued.size() - 1)];
  }

  testsupport::HttpTestServer m_server;
  // Guards the queues, the recorded bodies and the held kinds, which the server's threads use while the test
  // changes and reads them; m_changed tells of every change.
  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, std::vector<std::string>> m_answers;
  std::map<int, size_t> m_served;
  std::map<int, std::vector<std::string>> m_bodies;
  std::vector<int> m_order;
  std::map<int, bool> m_held;
};

// A progress dialog that writes its calls into the host's record.
class ProgressDialog : public IRkQsaCB_ProgressDialog {
 public:
  explicit ProgressDialog(std::vector<std::string>& calls) : m_calls(calls) {}
  HRESULT closeResult = S_OK;
  ULONG refs = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE QSA_SetText(const char* text, DWORD flags) override {
    return Record("Dialog text " + std::string(text) + " " + std::to_string(flags), S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_Open(const WCHAR* caption, DWORD minimum, DWORD maximum) override {
    return Record("Dialog open '" + requesttest::Utf8(CString(caption)) + "' " + std::to_string(minimum) + "-" +
                      std::to_string(maximum),
                  S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_SetPosition(BYTE percent) override {
    return Record("Dialog position " + std::to_string(percent), S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_Close() override { return Record("Dialog close", closeResult); }

 private:
  HRESULT Record(const std::string& call, HRESULT result) {
    m_calls.push_back(call);
    return result;
  }
  std::vector<std::string>& m_calls;
};

// A host callback offering the mandant and progress interfaces a test switches on; it records every call.
class HostCallback : public IRkQsaCB_TransferStatus, public IRkQsaCB_ActionStatusInfo {
 public:
  bool offerTransfer = false;
  bool offerStatus = false;
  // Handed out by the transfer interface when set.
  bool offerDialog = false;
  HRESULT mandantResult = S_OK;
  std::u16string mandant = u"partner";
  HRESULT setStatusResult = S_OK;
  std::vector<std::string> calls;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || (offerTransfer && iid == IID_IRkQsaCB_TransferStatus)) {
      *object = static_cast<IRkQsaCB_TransferStatus*>(this);
    } else if (offerStatus && iid == IID_IRkQsaCB_ActionStatusInfo) {
      *object = static_cast<IRkQsaCB_ActionStatusInfo*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  HRESULT STDMETHODCALLTYPE QSA_Reserved1() override { return Record("Reserved1", E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE QSA_Reserved2() override { return Record("Reserved2", E_NOTIMPL); }
  HRESULT STDMETHODCALLTYPE QSA_GetMandant(WCHAR* buffer, UINT size) override {
    for (size_t i = 0; i < mandant.size() && i + 1 < size; ++i) buffer[i] = mandant[i];
    return Record("GetMandant " + std::to_string(size), mandantResult);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetProgressDialog(IRkQsaCB_ProgressDialog** given) override {
    *given = offerDialog ? &dialog : nullptr;
    if (offerDialog) dialog.AddRef();
    return Record("GetProgressDialog", offerDialog ? S_OK : E_NOTIMPL);
  }
  HRESULT STDMETHODCALLTYPE QSA_OnDownloadProgress(BYTE percent, BYTE maximum) override {
    return Record("Download " + std::to_string(percent) + "/" + std::to_string(maximum), S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_OnUploadProgress(BYTE percent, BYTE maximum) override {
    return Record("Upload " + std::to_string(percent) + "/" + std::to_string(maximum), S_OK);
  }

  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) override {
    *shouldHide = FALSE;
    return Record("HideStatusLine", S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maxValue) override {
    return Record("OpenStatus " + std::to_string(maxValue), S_OK);
  }
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 curValue) override {
    return Record("SetStatus " + std::to_string(curValue), setStatusResult);
  }
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override { return Record("CloseStatus", S_OK); }
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override {
    return Record("SetAddInfo " + requesttest::Utf8(CString(text)), S_OK);
  }

  // The host's one IUnknown.
  IUnknown* Unknown() { return static_cast<IRkQsaCB_TransferStatus*>(this); }

  ULONG refs = 1;
  ProgressDialog dialog{calls};

 private:
  HRESULT Record(const std::string& call, HRESULT result) {
    calls.push_back(call);
    return result;
  }
};

// A client object on a fresh service, released at the end unless the test did.
class XmlApiTest : public requesttest::RequestTest {
 protected:
  ~XmlApiTest() override {
    if (m_client != nullptr) m_client->Release();
  }
  HRESULT LogIn(const WCHAR* password = u"Geheim123") {
    return m_client->Login(m_host.Unknown(), m_service.Url(), u"anna", password);
  }
  // Logs in with a tree of the given folders below the archive and loads it.
  void LogInWithTree(const std::string& folders) {
    m_service.Queue(2000, Answer("0", folders));
    ASSERT_EQ(LogIn(), S_OK);
    DWORD count = 0;
    ASSERT_EQ(m_client->LoadFolderTree(&count), S_OK);
  }

  XmlApiService m_service;
  HostCallback m_host;
  CRkXmlApi* m_client = new CRkXmlApi;
};

}  // namespace xmlapitest
