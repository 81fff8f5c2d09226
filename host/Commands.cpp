/*
 * Joins the command tables into one lookup and answers which commands need the service.
 */
#include "Commands.h"

namespace qsahost {

bool LogsIn(const std::string& name) { return name == "demo" || AlbumCommands().count(name) != 0; }

bool UsesService(const std::string& name) { return LogsIn(name) || name == "run"; }

// A run without an operand answers false here and is left for the command itself to report.
bool ShowsAlbumPages(const HostOptions& options) {
  return options.command == "run" && !options.operands.empty() && ParseNumber(options.operands[0], "the action") == 0;
}

const Command* FindCommand(const std::string& name) {
  static const CommandTable table = [] {
    CommandTable all = AlbumCommands();
    // For a name in both tables, merge keeps the album command.
    all.merge(ComponentCommands());
    all.emplace("demo", RunDemo);
    return all;
  }();
  const auto found = table.find(name);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace qsahost
