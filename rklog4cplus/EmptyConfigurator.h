// The configuration log4cplus gets when the host program has no configuration file: everything switched off.
#pragma once

#include <log4cplus/configurator.h>

namespace rklog4cplus {

class EmptyConfigurator : public log4cplus::PropertyConfigurator {
 public:
  // Configures log4cplus's default hierarchy when configure() is called.
  EmptyConfigurator();
};

}  // namespace rklog4cplus
