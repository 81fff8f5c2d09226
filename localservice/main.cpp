// localservice --data DIR [--port N] [--user NAME:PASSWORD]... [--tls CERT KEY] [--token-salt TEXT]: serves the album
// service on 127.0.0.1 (over HTTPS with --tls), prints its address on one line and runs until SIGTERM or SIGINT.
// The album pages' start address is the same server's /service/start_zem/retail_info.xml.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "localservice/AlbumService.h"

namespace {

constexpr int64_t kDefaultSpace = int64_t{10} * 1024 * 1024 * 1024;
constexpr int64_t kDefaultTraffic = int64_t{100} * 1024 * 1024 * 1024;

struct Arguments {
  std::string data;
  int port = 0;
  std::vector<std::pair<std::string, std::string>> users;
  std::string tlsCertificate;
  std::string tlsKey;
  std::string tokenSalt = localservice::kDefaultTokenSalt;
};

int Usage() {
  std::cerr << "usage: localservice --data DIR [--port N] [--user NAME:PASSWORD]... [--tls CERT KEY]"
               " [--token-salt TEXT]\n";
  return 2;
}

bool Parse(int argc, char** argv, Arguments& arguments) {
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--tls") {
      // The one option with two values, the certificate's and the key's PEM files: the step passes one more.
      if (i + 2 >= argc) return false;
      arguments.tlsCertificate = value;
      arguments.tlsKey = argv[i + 2];
      ++i;
    } else if (option == "--token-salt" && !value.empty()) {
      arguments.tokenSalt = value;
    } else if (option == "--data") {
      arguments.data = value;
    } else if (option == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return false;
      arguments.port = static_cast<int>(port);
    } else if (option == "--user" && value.find(':') != std::string::npos && value.find(':') > 0) {
      arguments.users.emplace_back(value.substr(0, value.find(':')), value.substr(value.find(':') + 1));
    } else {
      return false;
    }
  }
  return i == argc && !arguments.data.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!Parse(argc, argv, arguments)) return Usage();
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocked before any thread starts, so that every thread leaves them to the wait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    localservice::ServiceOptions options;
    options.dataFolder = arguments.data;
    options.port = arguments.port;
    options.tlsCertificate = arguments.tlsCertificate;
    options.tlsKey = arguments.tlsKey;
    options.tokenSalt = arguments.tokenSalt;
    localservice::AlbumService service(options);
    for (const auto& [login, password] : arguments.users) {
      service.Store().SetUser(login, password, kDefaultSpace, kDefaultTraffic);
    }
    service.Start();
    std::cout << service.ServiceUrl() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    service.Stop();
  } catch (const std::exception& error) {
    std::cerr << "localservice: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
