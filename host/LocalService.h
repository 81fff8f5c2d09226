// The local album service the host starts when no service address is given: a real process on 127.0.0.1 with a data
// folder of its own and the demo account, stopped with SIGTERM when the host is done.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qsahost {

class LocalService {
 public:
  // Starts program with its data below dataRoot and the account login:password; throws std::runtime_error when it
  // does not start or prints no address.
  LocalService(const std::filesystem::path& program, const std::filesystem::path& dataRoot, const std::string& login,
               const std::string& password);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // The album address the service printed.
  const std::string& Url() const { return m_url; }

 private:
  void Stop();

  std::filesystem::path m_dataFolder;
  pid_t m_pid = -1;
  std::string m_url;
};

}  // namespace qsahost
