// The commands of qsa-host by name: each takes the run's program and options and answers the exit code.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "HostOptions.h"
#include "HostProgram.h"

namespace qsahost {

using Command = std::function<int(HostProgram& program, const HostOptions& options)>;
using CommandTable = std::map<std::string, Command>;

// The album commands, each one log-in: login, logout, tree, create-folder, create-album, upload, download, move,
// delete, limits.
CommandTable AlbumCommands();
// The commands of the central object itself: services, log, run.
CommandTable ComponentCommands();
// The end-to-end demonstration against the sample pictures.
int RunDemo(HostProgram& program, const HostOptions& options);

// Whether the command logs in to the album service.
bool LogsIn(const std::string& name);
// Whether the command needs the album service's server: it logs in, or it runs a start action, whose connectivity
// check then asks that server.
bool UsesService(const std::string& name);
// Whether the command runs start action 0, whose album pages the component fetches from the service.
bool ShowsAlbumPages(const HostOptions& options);
// Every command; null when name is none of them.
const Command* FindCommand(const std::string& name);

}  // namespace qsahost
