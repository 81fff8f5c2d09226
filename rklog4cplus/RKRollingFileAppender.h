// log4cplus's rolling-file appender whose "File" may name environment variables between percent signs, and which
// takes that file as a Windows path, as everything else of the component does.
#pragma once

#include <log4cplus/fileappender.h>

#include "platform/mfc/CString.h"

namespace rklog4cplus {

class RKRollingFileAppender : public log4cplus::RollingFileAppender {
 public:
  // The name configuration files give as the appender's class.
  static constexpr const char* kClassName = "rklog4cplus::RKRollingFileAppender";

  explicit RKRollingFileAppender(const log4cplus::helpers::Properties& properties);

  // Each %NAME% replaced by the variable's value, or by nothing when it is not defined or does not fit 260
  // characters; an inserted value is not looked at again. A "%" without a partner and the text behind it stay.
  static CString ExpandFileName(const CString& file);
  // Makes configuration files able to name the appender; true when it was not registered before.
  static bool Register();
  // Takes the appender's factory out of log4cplus's registry, which may outlive the component's library.
  static void Withdraw();
};

}  // namespace rklog4cplus
