// The local album service the host starts when no service address is given: a real process on 127.0.0.1 with a data
// folder of its own and the demo account, over HTTPS when asked, stopped with SIGTERM when the host is done.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qsahost {

class LocalService {
 public:
  // Starts program with its data below dataRoot and the account login:password; with tls, over HTTPS with a
  // certificate for 127.0.0.1 made for it in its data folder. Throws std::runtime_error when the certificate cannot
  // be made or the service does not start or prints no address.
  LocalService(const std::filesystem::path& program, const std::filesystem::path& dataRoot, const std::string& login,
               const std::string& password, bool tls);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // The album address the service printed.
  const std::string& Url() const { return m_url; }
  // The PEM file of the service's own certificate; empty without TLS.
  const std::filesystem::path& Certificate() const { return m_certificate; }

 private:
  void Stop();

  std::filesystem::path m_dataFolder;
  std::filesystem::path m_certificate;
  pid_t m_pid = -1;
  std::string m_url;
};

}  // namespace qsahost
