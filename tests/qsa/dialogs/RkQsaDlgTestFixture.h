// The album page dialog's test fixture: a real central object runs action 0 against an album service on
// 127.0.0.1 whose pages carry command blocks, with a host that lets each test look at the dialog at every abort poll.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/inet/InternetProcess.h"
#include "platform/mfc/CWnd.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/types/WideString.h"
#include "qsa/base/DataFolders.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "support/HttpTestServer.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"
#include "tests/qsa/dialogs/RkQsaDlgPageBody.h"

namespace qsadlgtest {

using testsupport::HttpTestServer;

inline std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// A page whose block carries the action elements.
inline std::string Page(const std::string& actions) {
  return "<html><head><title>Album</title></head><body><!-- ORVEK-QSAEMBED-V1#" +
         Hex("<?xml version=\"1.0\" encoding=\"UTF-8\"?><zemclientaction>" + actions + "</zemclientaction>") +
         "#--><p>page</p></body></html>";
}

inline void Answer(httplib::Response& response, const std::string& body, const char* type) {
  response.status = 200;
  response.set_content(body, type);
}

// The host: it asks the dialog's state at every abort poll and may close the dialog from there, as the user does.
class DialogHost : public uploadtest::UploadHost {
 public:
  std::function<void()> onPoll;

  HRESULT STDMETHODCALLTYPE QSA_IsAbortRequested(BOOL* abort) override {
    if (onPoll) onPoll();
    return UploadHost::QSA_IsAbortRequested(abort);
  }
};

class PageProbe : public CRkQsa2 {
 public:
  PageProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::m_LastError;
  using CRkQsa::m_pActiveDlg;
  using CRkQsa::m_IE_HandleBackspace;
  using CRkQsa::CB_SetStatus;
};

// Answers of a route held until the test lets them go: each request that reaches it is counted and waits for the
// gate to open, bounded so that a failing test still ends. Routes hold it by shared pointer, since the server's
// threads may still be inside a handler while the test ends.
class AnswerGate {
 public:
  void Hold() {
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_arrived;
    m_changed.notify_all();
    m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_open; });
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  // True once count requests have arrived; false when they do not come within a generous bound.
  bool WaitForArrivals(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(20), [&] { return m_arrived >= count; });
  }

 private:
  // Guards m_open and m_arrived between the server's threads and the test.
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
  int m_arrived = 0;
};

// The text of the dialog's status line.
inline std::u16string StatusLineOf(CRkQsaDlg& dialog) {
  WCHAR text[512] = {};
  ::GetDlgItemTextW(dialog.m_hWnd, IDC_QSADLG_STATUS, text, 511);
  return text;
}

// A parent window for the dialog whose idle message runs the test's function: the modal loop sends it each time it
// has run out of messages, after every nested message loop of a step has ended, so a test that moves the clock
// itself wakes the loop from there.
class IdleParent {
 public:
  explicit IdleParent(std::function<void()> idle) : m_idle(std::move(idle)) {
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &IdleParent::Procedure;
      windowClass.lpszClassName = u"RkQsaDlgTestParent";
      return RegisterClassW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    m_window = CreateWindowExW(0, u"RkQsaDlgTestParent", u"host", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr,
                               nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~IdleParent() {
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  IdleParent(const IdleParent&) = delete;
  IdleParent& operator=(const IdleParent&) = delete;

  HWND Window() const { return m_window; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<IdleParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_ENTERIDLE && self != nullptr) self->m_idle();
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::function<void()> m_idle;
  HWND m_window = nullptr;
};

class RkQsaDlgTest : public ::testing::Test {
 protected:
  RkQsaDlgTest()
      : m_programs(m_root.Path() + "/bin"), m_path(m_programs.Folder(), testsupport::ScopedSearchPath::Mode::Prepend) {
    m_programs.WriteRecorder("xdg-open");
    const std::string settings =
        platform::MapToLinux(std::u16string(GetProductDataFolder(u"", FALSE, TRUE).GetString())).path;
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/orvekqsa.cfg") << "";
    EXPECT_TRUE(m_app.InitInstance());
    m_previousBoxes = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string, UINT type) {
      m_boxes.push_back(text);
      if (m_answers.empty()) return platform::DefaultMessageBoxButton(type);
      const int answer = m_answers.front();
      m_answers.pop_front();
      return answer;
    });
    m_host.Offer(IID_IRkQsaCB_AppInfo);
    m_host.Offer(IID_IRkQsaCB_AbortRequested);
    m_host.onPoll = [this] {
      if (m_object->m_pActiveDlg != nullptr) Poll(*static_cast<CRkQsaDlg*>(m_object->m_pActiveDlg));
    };
    m_server.Get("/ping", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    Set(u"Internet_Settings", u"ping_url", m_server.WideUrl("/ping").c_str());
    Set(u"qsa", u"starturl", m_server.WideUrl("/start").c_str());
    // The service directory the engage request asks for a login key is the test's own server, which has none.
    Set(u"userdata", u"starturl", m_server.WideUrl("/directory").c_str());
    m_server.Get("/start", [this](const httplib::Request&, httplib::Response& response) {
      Answer(response, "<zem><redirect url=\"" + m_server.Url("/engage") + "\"/></zem>", "text/xml");
    });
    m_server.Post("/engage", [this](const httplib::Request&, httplib::Response& response) {
      Answer(response, "<zem><response status=\"0\"><url value=\"" + m_server.Url("/page") + "\"/></response></zem>",
             "text/xml");
    });
  }
  ~RkQsaDlgTest() override {
    platform::SetMessageBoxResponder(std::move(m_previousBoxes));
    EXPECT_EQ(m_object->Release(), 0u);
    platform::inet::SetConnectedState(INTERNET_STATE_CONNECTED);
  }

  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    ASSERT_TRUE(m_app.WriteProfileString(section, key, value));
  }
  void ServePage(const std::string& path, const std::string& actions) {
    m_server.Get(path, [actions](const httplib::Request&, httplib::Response& response) {
      Answer(response, Page(actions), "text/html");
    });
  }
  // Closes the error page with the close box once the dialog shows one, keeping what it shows.
  void Poll(CRkQsaDlg& dialog) {
    if (m_poll) m_poll(dialog);
    if (dialog.GetState() != QSADLG_ST_ERROR_SHOWN || !m_errorPage.empty()) return;
    m_errorPage = BodyOf(dialog);
    dialog.PostMessage(WM_CLOSE);
  }
  // Runs the dialog's steps one after the other, each as soon as the one before has ended, instead of at the step
  // timer: the clock then moves only when the test moves it.
  void StepWhenIdle() {
    m_idleParent = std::make_unique<IdleParent>([this] {
      if (m_object->m_pActiveDlg != nullptr) m_object->m_pActiveDlg->PostMessage(WM_NULL);
    });
    m_host.Offer(IID_IRkQsaCB_GetParentWindow);
    m_host.window = m_idleParent->Window();
  }
  HRESULT Run(DWORD flags = QSA_RUNFLAG_NO_MANDATOR_REGISTER) {
    return m_object->QSA_RunQSA(m_host.Unknown(), QSA_ACTION_DEFAULT, flags);
  }
  // The album Holiday with one picture of C:\pics.
  void OneJpegAlbum() {
    m_host.folder = m_root.DriveC() + "/pics";
    std::filesystem::create_directories(m_host.folder);
    rkqsatest::WriteTinyJpeg(m_host.folder + "/a.jpg", 3, 2);
    rkqsatest::FakeAlbumFile file;
    file.path = u"C:\\pics\\a.jpg";
    file.size = static_cast<INT64>(std::filesystem::file_size(m_host.folder + "/a.jpg"));
    file.width = 3;
    file.height = 2;
    m_host.albums = {rkqsatest::FakeAlbum{u"Holiday", u"", {file}}};
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& request : m_server.Requests()) {
      if (request.target != "/ping" && request.target != "/directory") paths.push_back(request.method + " " + request.target);
    }
    return paths;
  }

  testsupport::TempRoot m_root;
  testsupport::TestPrograms m_programs;
  testsupport::ScopedSearchPath m_path;
  COrvekQsaApp m_app;
  HttpTestServer m_server;
  DialogHost m_host;
  PageProbe* m_object = new PageProbe();
  // Asked at every abort poll while the dialog runs.
  std::function<void(CRkQsaDlg&)> m_poll;
  std::string m_errorPage;
  std::vector<std::u16string> m_boxes;
  // The buttons the message boxes are answered with, in order; the box's default once they are used up.
  std::deque<int> m_answers;
  std::unique_ptr<IdleParent> m_idleParent;
  platform::MessageBoxResponder m_previousBoxes;
};

}  // namespace qsadlgtest
