// qsa-host COMMAND ...: a host program of the component. It loads liborvekqsa.so, hands over its host interface,
// creates the central object and runs one command through it; see HelpText for the commands.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "Commands.h"
#include "HostOptions.h"
#include "HostProgram.h"

namespace {

constexpr int kFailed = 1;
constexpr int kWrongCommandLine = 2;

// Raised by Ctrl-C; the component asks for it through the host's abort callback.
std::atomic<bool> g_abort{false};

void OnInterrupt(int) { g_abort = true; }

int Fail(const char* message, int code) {
  std::fprintf(stderr, "qsa-host: %s\n", message);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  qsahost::HostOptions options;
  try {
    options = qsahost::ParseOptions(argc, argv);
  } catch (const std::invalid_argument& error) {
    return Fail(error.what(), kWrongCommandLine);
  }
  if (options.help || options.command.empty()) {
    std::fputs(qsahost::HelpText(), options.help ? stdout : stderr);
    return options.help ? 0 : kWrongCommandLine;
  }
  const qsahost::Command* command = qsahost::FindCommand(options.command);
  if (command == nullptr) {
    return Fail(("unknown command " + options.command + " (qsa-host --help lists them)").c_str(), kWrongCommandLine);
  }
  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigaction(SIGINT, &interrupt, nullptr);
  try {
    qsahost::HostProgram program(options, g_abort, qsahost::UsesService(options.command));
    return (*command)(program, options);
  } catch (const std::invalid_argument& error) {
    return Fail(error.what(), kWrongCommandLine);
  } catch (const std::exception& error) {
    return Fail(error.what(), kFailed);
  }
}
