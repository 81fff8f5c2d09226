// What one run of qsa-host holds: the display, the host interface, the component's library and central object, the
// password, and the local service it starts when no address is given. Members go in reverse order of making.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "ComponentLibrary.h"
#include "HostCallbacks.h"
#include "HostOptions.h"
#include "InterfaceRef.h"
#include "LocalService.h"
#include "MessageBoxAnswers.h"
#include "ProgressDisplay.h"

namespace qsahost {

class AlbumSession;

class HostProgram {
 public:
  // abort: raised by the Ctrl-C handler; usesService: the command talks to the album service's server, which is
  // then made ready, and the component pointed at it, before the library loads. Throws std::runtime_error when the
  // service, the library or the object cannot be made.
  HostProgram(const HostOptions& options, const std::atomic<bool>& abort, bool usesService);

  IRkQsa* Central() const { return m_central.Get(); }
  HostCallbacks& Host() { return m_host; }
  ProgressDisplay& Display() { return m_display; }
  // Logs in to the album service; throws std::runtime_error when a service was given but no password.
  AlbumSession LogIn();

  // The folder of the program's build, where the library and the local service are found.
  static std::filesystem::path BuildFolder();

 private:
  // With usesService, the service's address, after starting the local one when none was given and pointing the
  // host's settings file at it; else empty. Either way the settings file, when there is one, goes to the component.
  std::string PrepareService(bool usesService);
  // The given service's address, or the local one's after starting it.
  std::string ServiceAddress();

  const HostOptions& m_options;
  ProgressDisplay m_display;
  // Made first, so that answers that name no button are refused before anything starts, and gone only after the
  // library, whose boxes it answers.
  MessageBoxAnswers m_boxes;
  HostCallbacks m_host;
  std::string m_login;
  std::string m_password;
  std::unique_ptr<LocalService> m_localService;
  std::string m_serviceUrl;
  ComponentLibrary m_library;
  InterfaceRef<IRkQsa> m_central;
};

}  // namespace qsahost
