/*
 * Turns the caller's Windows paths into the arguments of one ArchiveUnpacker or ArchivePacker,
 * runs it and reduces its result to S_OK or E_FAIL. Each operation has its own ZipReporter on the
 * stack, so the callback is let go before the method returns. The object itself keeps nothing
 * between calls but its reference count.
 */
#include "RkZipObject.h"

#include <string>

#include "ArchivePacker.h"
#include "ArchiveUnpacker.h"
#include "ZipReporter.h"
#include "platform/fs/DriveMap.h"
#include "platform/fs/FullPath.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/Interlocked.h"

namespace rkzip {

HRESULT RkZipObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  *object = static_cast<IUnknown*>(this);
  return S_OK;
}

ULONG RkZipObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG RkZipObject::Release() {
  const ULONG count = static_cast<ULONG>(InterlockedDecrement(&m_references));
  // The count is kept in a local because no member may be read after the delete.
  if (count == 0) delete this;
  return count;
}

HRESULT RkZipObject::Unzip(const WCHAR* archive, const WCHAR* folder, IRkZipCallback* callback) {
  if (archive == nullptr || folder == nullptr || *folder == u'\0') return E_INVALIDARG;
  std::u16string windowsFolder = platform::FullWindowsPath(folder);
  // ArchiveUnpacker appends entry names directly to this folder, so it has to end in a backslash:
  // "C:\out" becomes "C:\out\".
  if (!windowsFolder.ends_with(u'\\')) windowsFolder += u'\\';
  const platform::LinuxPath archivePath = platform::MapToLinux(platform::FullWindowsPath(archive));
  const platform::LinuxPath folderPath = platform::MapToLinux(windowsFolder);
  if (!archivePath || !folderPath) return E_FAIL;
  ZipReporter reporter(callback, kRkZipModeUnpack);
  return ArchiveUnpacker(archivePath.path, folderPath.path, windowsFolder, reporter).Run() ? S_OK : E_FAIL;
}

HRESULT RkZipObject::Reserved() { return E_NOTIMPL; }

HRESULT RkZipObject::Zip(const WCHAR* archive, const WCHAR* const* pattern, BOOL subfolders,
                         IRkZipCallback* callback) {
  // The tests run from left to right, so each pointer is known to be set before it is followed.
  if (archive == nullptr || *archive == u'\0' || pattern == nullptr || *pattern == nullptr || **pattern == u'\0') {
    return E_INVALIDARG;
  }
  ZipReporter reporter(callback, kRkZipModePack);
  return ArchivePacker(archive, *pattern, subfolders != FALSE, reporter).Run() ? S_OK : E_FAIL;
}

}  // namespace rkzip
