#include "rklog4cplus/RKRollingFileAppender.h"

#include <log4cplus/helpers/property.h>
#include <log4cplus/spi/factory.h>
#include <log4cplus/thread/syncprims.h>

#include <memory>
#include <string>

#include "platform/system/Environment.h"
#include "platform/system/LinuxHooks.h"
#include "platform/types/CodePage.h"

namespace rklog4cplus {

namespace {

// The result buffer of one variable's expansion, as the appender has always used it.
constexpr DWORD kExpansionChars = 260;

const log4cplus::tstring kFileProperty = LOG4CPLUS_TEXT("File");

using Factory = log4cplus::spi::FactoryTempl<RKRollingFileAppender, log4cplus::spi::AppenderFactory>;

// log4cplus's texts are UTF-8 here.
CString FromUtf8(const log4cplus::tstring& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  CString wide;
  if (length <= 0) return wide;
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.GetBufferSetLength(length), length);
  wide.ReleaseBuffer(length);
  return wide;
}

// The value of the variable between percent signs; empty when it is not defined or its expansion fails.
CString VariableValue(const CString& name) {
  const CString reference = u"%" + name + u"%";
  WCHAR value[kExpansionChars];
  const DWORD length = ExpandEnvironmentStringsW(reference, value, kExpansionChars);
  if (length == 0 || length > kExpansionChars || reference == value) return CString();
  return CString(value);
}

// The file log4cplus opens: the expanded Windows path's Linux file.
log4cplus::helpers::Properties WithLinuxFile(const log4cplus::helpers::Properties& properties) {
  log4cplus::helpers::Properties copy(properties);
  if (!copy.exists(kFileProperty)) return copy;
  const CString file = RKRollingFileAppender::ExpandFileName(FromUtf8(copy.getProperty(kFileProperty)));
  copy.setProperty(kFileProperty, platform::hooks::LinuxFileNameToCreate(file));
  return copy;
}

// Reaches the registry's protected map, the only way to take one factory out of it.
class RegistryAccess : public log4cplus::spi::AppenderFactoryRegistry {
 public:
  static void Remove(log4cplus::spi::AppenderFactoryRegistry& registry, const log4cplus::tstring& name) {
    log4cplus::thread::MutexGuard guard(registry.*(&RegistryAccess::mutex));
    ObjectMap& objects = registry.*(&RegistryAccess::data);
    const auto found = objects.find(name);
    if (found == objects.end()) return;
    delete static_cast<log4cplus::spi::AppenderFactory*>(found->second);
    objects.erase(found);
  }
};

}  // namespace

RKRollingFileAppender::RKRollingFileAppender(const log4cplus::helpers::Properties& properties)
    : log4cplus::RollingFileAppender(WithLinuxFile(properties)) {}

CString RKRollingFileAppender::ExpandFileName(const CString& file) {
  CString expanded;
  int pos = 0;
  while (pos < file.GetLength()) {
    const int open = file.Find(u'%', pos);
    const int close = open < 0 ? -1 : file.Find(u'%', open + 1);
    if (close < 0) {
      expanded += file.Mid(pos);
      break;
    }
    expanded += file.Mid(pos, open - pos);
    expanded += VariableValue(file.Mid(open + 1, close - open - 1));
    pos = close + 1;
  }
  return expanded;
}

bool RKRollingFileAppender::Register() {
  return log4cplus::spi::getAppenderFactoryRegistry().put(std::make_unique<Factory>(LOG4CPLUS_TEXT(kClassName)));
}

void RKRollingFileAppender::Withdraw() {
  RegistryAccess::Remove(log4cplus::spi::getAppenderFactoryRegistry(), LOG4CPLUS_TEXT(kClassName));
}

}  // namespace rklog4cplus
