/*
 * Loads the ZIP library, creates its object through the exported factory, and forwards the tests'
 * calls with Linux paths turned into Windows ones. The callback appends what the library reports
 * to lists that the tests read after the call, and can answer one progress call with a failure to
 * stop the operation. SetUp must succeed before a test uses the object, and TearDown checks that
 * both the object's and the callback's reference counts come out even.
 */
#include "ZipModuleFixture.h"

#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"

HRESULT RecordingCallback::QueryInterface(REFIID iid, void** object) {
  if (iid != IID_IRkZipCallback && iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = this;
  return S_OK;
}

HRESULT RecordingCallback::SetMode(DWORD mode) {
  modes.push_back(mode);
  currentMode = mode;
  return S_OK;
}

HRESULT RecordingCallback::OnProgress(LONG value) {
  progress.push_back(value);
  // The value is recorded before the test, so the stopping call is counted too: with stopAtCall 2
  // the first call gives S_OK, the second and later ones E_FAIL.
  return stopAtCall != 0 && progress.size() >= stopAtCall ? E_FAIL : S_OK;
}

HRESULT RecordingCallback::ResetMode() {
  modes.push_back(0);
  currentMode = 0;
  return S_OK;
}

HRESULT RecordingCallback::OnFile(const WCHAR* first, const WCHAR* second) {
  files.emplace_back(first, second);
  modeDuringFiles = currentMode;
  return S_OK;
}

void ZipModuleTest::SetUp() {
  const HMODULE module = LoadLibraryW(Windows(ORVEK_ZIP_MODULE).c_str());
  ASSERT_NE(module, nullptr);
  const auto create = reinterpret_cast<RkZipCreateInstance>(GetProcAddress(module, "CreateZipInstance"));
  ASSERT_NE(create, nullptr);
  m_zip = create();
  ASSERT_NE(m_zip, nullptr);
}

void ZipModuleTest::TearDown() {
  // SetUp may have ended at a failed assertion before there was an object.
  if (m_zip != nullptr) {
    EXPECT_EQ(m_zip->Release(), 0u);
  }
  EXPECT_EQ(m_callback.references, 1u) << "the library's AddRef and Release calls balance";
}

std::u16string ZipModuleTest::Windows(const std::string& linuxPath) { return platform::MapToWindows(linuxPath); }

HRESULT ZipModuleTest::Unzip(const std::string& archive, const std::string& folder) {
  // The library is given the folder with a closing backslash.
  return m_zip->Unzip(Windows(archive).c_str(), (Windows(folder) + u"\\").c_str(), &m_callback);
}

HRESULT ZipModuleTest::Zip(const std::string& archive, const std::u16string& pattern, BOOL subfolders) {
  // Zip takes the address of a string pointer, so the pattern needs a named pointer variable.
  const WCHAR* text = pattern.c_str();
  return m_zip->Zip(Windows(archive).c_str(), &text, subfolders, &m_callback);
}
