// The component's set-up of log4cplus, made once at library load: it configures log4cplus from a property file
// beside the host program, or switches it off when there is none, and shuts log4cplus down at unload.
#pragma once

#include <atomic>

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

namespace rklog4cplus {

class RkLog4CPlus {
 public:
  // The host program's path is read with this many characters.
  static constexpr DWORD kProgramPathChars = 2048;

  // Runs Initialize unless it has run already.
  RkLog4CPlus();
  // Shuts log4cplus down and takes the component's appender out of it.
  ~RkLog4CPlus();
  RkLog4CPlus(const RkLog4CPlus&) = delete;
  RkLog4CPlus& operator=(const RkLog4CPlus&) = delete;

  // Initialises log4cplus, registers the rolling-file appender and configures log4cplus from the host program's
  // configuration file, or with the empty configuration.
  static void Initialize();

  // The configuration file for a program: in the program's folder, the program's name without extension followed
  // by ".log.cfg.personal" or ".log.cfg", else "log4cplus.cfg.personal" or "log4cplus.cfg", the first that exists
  // and is not a folder; empty when none is. Without a program path only "log4cplus.cfg" of the current folder.
  static CString FindConfigurationFile(const CString& programPath);

 private:
  // The host program's path; empty when it cannot be read.
  static CString ProgramPath();

  // Set when Initialize has finished: the set-up runs once for each load of the library.
  static std::atomic<bool> s_done;
};

}  // namespace rklog4cplus
