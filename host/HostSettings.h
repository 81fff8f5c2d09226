// The host's own settings file, which the component reads before its defaults: qsa-host keeps there the address the
// component's connectivity check asks, the album service's own, so that check never leaves for an outside server.
#pragma once

#include <filesystem>
#include <string>

namespace qsahost {

// The folder that stands for drive C: of the component ($ORVEK_ROOT/drive_c, by default below ~/.local/share/orvek).
std::filesystem::path ComponentRoot();
// Writes the settings file (replacing the one before) with the check pointed at the server of serviceUrl. Must run
// before the library is loaded: the component looks for its settings files when it starts.
void PointConnectivityCheckAt(const std::string& serviceUrl);

}  // namespace qsahost
