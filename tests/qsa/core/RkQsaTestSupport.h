// Shared pieces of the central object's tests: a host interface that counts its references, an application object
// below a temporary ORVEK_ROOT whose settings the test sets, and a central object that shows its run state.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "orvekqsa/OrvekQsaExports.h"
#include "qsa/core/OrvekQsaApp.h"
#include "qsa/core/RkQsa.h"
#include "support/TempRoot.h"

namespace rkqsatest {

// A host interface on the stack: answers IUnknown only and never deletes itself.
class CountingHost : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_NOINTERFACE;
    *object = iid == IID_IUnknown ? this : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  std::atomic<LONG> refs{0};
};

// The application object the exports find; setting reset_callback of section main is the test's.
class AppFixture : public ::testing::Test {
 protected:
  AppFixture() { EXPECT_TRUE(m_app.InitInstance()); }
  ~AppFixture() override { RKSetHost(nullptr); }

  void SetResetCallback(int value) { ASSERT_TRUE(m_app.WriteInt(u"main", u"reset_callback", value)); }

  testsupport::TempRoot m_root;
  COrvekQsaApp m_app;
};

// A created central object whose run state the test reads and sets.
class ProbeQsa : public CRkQsa2 {
 public:
  explicit ProbeQsa(IUnknown* host) : CRkQsa2(host) {}
  using CRkQsa::FillServiceInfo;
  using CRkQsa::m_AbortRequested;
  using CRkQsa::m_AlbumIds;
  using CRkQsa::m_AlbumNames;
  using CRkQsa::m_Flags;
  using CRkQsa::m_IE_DoubleClick;
  using CRkQsa::m_IE_HandleBackspace;
  using CRkQsa::m_IE_HandleCtrlN;
  using CRkQsa::m_IE_HostInfoFlags;
  using CRkQsa::m_IE_ShowContextMenu;
  using CRkQsa::m_LastError;
  using CRkQsa::m_LastStatusText;
  using CRkQsa::m_pCallback;
  using CRkQsa::m_RefCount;
  using CRkQsa::m_TempFiles;
};

// The object's shared count as its next AddRef and Release show it.
inline LONG RefCount(IUnknown* part) {
  part->AddRef();
  return static_cast<LONG>(part->Release());
}

}  // namespace rkqsatest
