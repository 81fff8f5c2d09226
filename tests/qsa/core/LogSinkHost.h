// A host offering the log sink, for the tests of the host log output: answers a level it is given and keeps the
// lines it receives; it stays until the delivery thread has let go of it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaLogSink.h"
#include "platform/types/ErrorCodes.h"

namespace rkqsatest {

class SinkHost : public IRkQsaCB_LogSink {
 public:
  explicit SinkHost(DWORD level) : m_level(level) {}
  // The delivery thread may still hold the sink for a line it took before the object went.
  virtual ~SinkHost() {
    for (LONG held = refs.load(); held != 0; held = refs.load()) refs.wait(held);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IRkQsaCB_LogSink ? this : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = --refs;
    refs.notify_all();
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE QSA_GetLogLevel(DWORD* level) override {
    *level = m_level.load();
    ++levelQuestions;
    levelQuestions.notify_all();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_WriteLog(const WCHAR* text) override {
    const std::u16string line(text);
    OnLine(line);
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(line);
    m_changed.notify_all();
    return S_OK;
  }

  // Waits until a line holding the text has come; the lines up to then.
  std::vector<std::u16string> WaitFor(const std::u16string& text) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait(hold, [&] {
      for (const std::u16string& line : m_lines) {
        if (line.find(text) != std::u16string::npos) return true;
      }
      return false;
    });
    return m_lines;
  }
  // Waits until the level has been asked at least this often.
  void WaitForQuestions(int count) {
    for (int asked = levelQuestions.load(); asked < count; asked = levelQuestions.load()) levelQuestions.wait(asked);
  }
  std::vector<std::u16string> Lines() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }
  void SetLevel(DWORD level) { m_level = level; }

  std::atomic<LONG> refs{0};
  std::atomic<int> levelQuestions{0};

 protected:
  virtual void OnLine(const std::u16string&) {}

 private:
  std::atomic<DWORD> m_level;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::u16string> m_lines;
};

}  // namespace rkqsatest
