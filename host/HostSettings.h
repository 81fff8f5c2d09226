// The host's own settings file, which qsa-host hands to the component as its extra settings and which the
// component reads before its defaults: there qsa-host points the component's connectivity check at the album
// service's server, so that check never leaves for an outside server, and, for an https service, the service
// directory's start address at that server too, and for the album pages their start address there.
#pragma once

#include <filesystem>
#include <string>

namespace qsahost {

// The folder that stands for drive C: of the component ($ORVEK_ROOT/drive_c, by default below ~/.local/share/orvek).
std::filesystem::path ComponentRoot();
// qsa-host's own folder beside it, which holds its settings file.
std::filesystem::path HostDataFolder();
// The settings file, $ORVEK_ROOT/qsa-host/qsa-host.ini; a user may keep overrides of their own in it.
std::filesystem::path HostSettingsFile();
// Updates the settings file for the service at serviceUrl and answers its path: the host's keys are set (the service
// directory's start address removed for a plain http service, the album pages' start address set only with
// albumPages), every other line stays as it was. The file is replaced in one step.
// Throws std::invalid_argument for an address that is not http or https, std::runtime_error when it cannot write.
std::filesystem::path WriteHostSettings(const std::string& serviceUrl, bool albumPages);

}  // namespace qsahost
