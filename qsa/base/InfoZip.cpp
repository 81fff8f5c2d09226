#include "qsa/base/InfoZip.h"

#include "platform/com/ClassTable.h"
#include "platform/fs/CurrentDirectory.h"
#include "platform/mfc/CFileFind.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/Interlocked.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessages.h"
#include "qsa/base/FolderTree.h"
#include "rkosal/RkPath.h"

namespace {

const WCHAR kZipLibrary[] = u"RkZip_u_x64.dll";
const char kZipFactory[] = "CreateZipInstance";
// The buffer the current directory is read into.
constexpr DWORD kCurrentDirectoryChars = 261;

// The library's zip object: taken from the module already in the process or loaded by its bare name, which is
// never unloaded. Null when the module, its export or the object is missing.
IRkZip* CreateZipObject() {
  HMODULE module = GetModuleHandleW(kZipLibrary);
  if (module == nullptr) module = LoadLibraryW(kZipLibrary);
  if (module == nullptr) return nullptr;
  const auto create = reinterpret_cast<RkZipCreateInstance>(GetProcAddress(module, kZipFactory));
  return create != nullptr ? create() : nullptr;
}

CString CurrentDirectory() {
  WCHAR buffer[kCurrentDirectoryChars] = {};
  const DWORD length = GetCurrentDirectoryW(kCurrentDirectoryChars, buffer);
  return length > 0 && length < kCurrentDirectoryChars ? CString(buffer) : CString();
}

void DispatchWaitingMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

CInfoZip::CInfoZip() {
  CoInitialize(nullptr);
  Clear();
}

CInfoZip::~CInfoZip() {
  CoUninitialize();
  Clear();
}

HRESULT CInfoZip::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid != IID_IRkZipCallback && iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IRkZipCallback*>(this);
  return S_OK;
}

ULONG CInfoZip::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG CInfoZip::Release() {
  const ULONG count = static_cast<ULONG>(InterlockedDecrement(&m_references));
  if (count == 0) delete this;
  return count;
}

HRESULT CInfoZip::SetMode(DWORD mode) {
  m_mode = mode;
  return S_OK;
}

HRESULT CInfoZip::OnProgress(LONG progress) {
  TZipProgress record{};
  bool goOn = true;
  if (m_mode == kRkZipModeUnpack && m_state.context != nullptr && m_state.progress != nullptr) {
    record.context = m_state.context;
    record.value = progress;
    goOn = m_state.progress(&record) != 0;
  }
  DispatchWaitingMessages();
  return !goOn || GetAsyncKeyState(VK_ESCAPE) != 0 ? E_FAIL : S_OK;
}

HRESULT CInfoZip::ResetMode() {
  m_mode = 0;
  return S_OK;
}

HRESULT CInfoZip::OnFile(const WCHAR* first, const WCHAR* second) {
  const WCHAR* chosen = m_mode == kRkZipModePack ? first : second;
  if (chosen != nullptr && *chosen != u'\0') m_files.Add(CString(chosen));
  return S_OK;
}

void CInfoZip::ClearState(TZipState* state) {
  if (state != nullptr) *state = TZipState{};
}

void CInfoZip::Clear() {
  ClearState(&m_state);
  m_files.RemoveAll();
}

BOOL CInfoZip::ClearFileList() {
  Clear();
  return TRUE;
}

BOOL CInfoZip::Unzip(LPCWSTR archive, LPCWSTR folder) {
  ClearState(&m_state);
  if (archive == nullptr || folder == nullptr) return FALSE;
  CString target(folder);
  if (target.IsEmpty()) target = CurrentDirectory();
  if (target.IsEmpty()) return FALSE;
  if (target[target.GetLength() - 1] != u'\\') target += u'\\';
  RkOSAL::RkPath path(archive);
  if (!path.HasRoot() && !path.HasDirectory()) path.SetRootAndDir(RkOSAL::RkString(target.GetString()));
  CFileFind find;
  if (!find.FindFile(path)) return FALSE;
  if (!CreateDirectoryPath(target)) return FALSE;
  IRkZip* zip = CreateZipObject();
  if (zip == nullptr) return FALSE;
  const HRESULT result = zip->Unzip(path, target, this);
  zip->Release();
  return SUCCEEDED(result) ? TRUE : FALSE;
}

BOOL CInfoZip::Zip(LPCWSTR archive, const WCHAR* const* pattern) {
  if (archive == nullptr || pattern == nullptr || *archive == u'\0') return FALSE;
  IRkZip* zip = CreateZipObject();
  if (zip == nullptr) return FALSE;
  CString text(*pattern != nullptr ? *pattern : u"");
  if (text.IsEmpty()) {
    zip->Release();
    return FALSE;
  }
  if (text.CompareNoCase(u"*.*") == 0) {
    text = CurrentDirectory();
    if (text.IsEmpty() || text[text.GetLength() - 1] != u'\\') text += u'\\';
    text += u"*.*";
  }
  const WCHAR* patternText = text.GetString();
  const HRESULT result = zip->Zip(archive, &patternText, TRUE, this);
  zip->Release();
  return SUCCEEDED(result) ? TRUE : FALSE;
}
