#include "rklog4cplus/EmptyConfigurator.h"

#include <log4cplus/helpers/property.h>

namespace rklog4cplus {

namespace {

// The property configurator reads only the keys behind "log4cplus.".
log4cplus::helpers::Properties EmptyProperties() {
  log4cplus::helpers::Properties properties;
  properties.setProperty(LOG4CPLUS_TEXT("log4cplus.rootLogger"), LOG4CPLUS_TEXT("OFF, STDOUT"));
  properties.setProperty(LOG4CPLUS_TEXT("log4cplus.appender.STDOUT"), LOG4CPLUS_TEXT("log4cplus::ConsoleAppender"));
  return properties;
}

}  // namespace

EmptyConfigurator::EmptyConfigurator() : log4cplus::PropertyConfigurator(EmptyProperties()) {}

}  // namespace rklog4cplus
