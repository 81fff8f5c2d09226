// The central object's names of temporary file copies: unique in their folder, telling which source they copy.
#include "platform/fs/ShellPath.h"
#include "platform/kernel/Process.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The most names tried before giving up.
constexpr LONG kTempNameAttempts = 30000;

}  // namespace

// On failure path is left empty, which is how a caller can tell. Without a source, with folder
// C:\T, extension jpg, thread 0x1a4 and counter 7, the name is C:\T\_rktmp_000001a4_7.jpg.
void CRkQsa::GetTempThumbnailName(CString& path, LPCWSTR source, LPCWSTR extension, LPCWSTR folder) {
  const bool withSource = source != nullptr;
  CString name = withSource ? GetFileNameFromPath(source, FALSE) : CString();
  CString sourceExtension = withSource ? GetExtensionFromPath(source) : CString(u".rktmp");
  name.Replace(u".", u"_");
  sourceExtension.Replace(u".", u"_");
  CString directory = folder != nullptr && folder[0] != 0 ? CString(folder) : GetTempFolder();
  AppendMissingBackslash(directory);
  CString ending(extension != nullptr ? extension : u"");
  // Leading dots are dropped and one is put back, so "jpg" and ".jpg" end alike; a null or empty
  // extension gives .tmp.
  ending.TrimLeft(u'.');
  ending = ending.IsEmpty() ? CString(u".tmp") : u"." + ending;
  path.Empty();
  for (LONG attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    CString candidate;
    // The counter is a member that advances with each attempt and is not reset here, so a later
    // call does not repeat a name whose file is not created yet.
    candidate.Format(u"%s%s%s_%08lx_%ld%s", directory.GetString(), name.GetString(), sourceExtension.GetString(),
                     GetCurrentThreadId(), m_TempCounter++, ending.GetString());
    if (!PathFileExistsW(candidate)) {
      path = candidate;
      LogPrintf(g_pBasicLog, LOG_DEBUG, u"CRkQsa::GetTempThumbnailName() -> %s", path.GetString());
      return;
    }
  }
  LogPrintf(g_pBasicLog, LOG_ERR, u"CRkQsa::GetTempThumbnailName() -> could not get tempfilename");
}
