/*
 * Starts the service program as a child process and tests it from outside: over HTTP and TLS, by
 * its exit status, and by the files it leaves behind. A test first reads the line the program
 * prints, because that URL is where it learns the port, and then logs in and uploads through the
 * helpers. Stop ends or awaits the child and hands back the wait status that tells a normal exit
 * from a death by signal. The last test kills the service while several threads upload, then opens
 * its data folder directly to compare database, media files and acknowledged uploads.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "localservice/AlbumStore.h"
#include "localservice/ServiceApi.h"
#include "localservice/ServiceHarness.h"
#include "support/ChildProcess.h"

// POSIX leaves this declaration to the program; it is used to pass the test's own environment on
// to the child.
extern char** environ;

namespace localservice::testing {
namespace {

// The service program running as a process of its own, its standard output read through a pipe.
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // The argv pointers below point into these strings, so the vector must be complete before they
    // are taken: a later insertion could move the strings. The closing null marks the end of the
    // list for posix_spawn.
    std::vector<std::string> all{ORVEK_LOCALSERVICE_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent then closes its own copy of the write end. While that stayed open, a read would
    // never report the end of output, and FirstLine would hang on a child that exits without
    // printing.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (spawned != 0) throw std::runtime_error("spawn");
  }
  ~ServiceProcess() {
    // A test that returns early on a failed assertion still leaves no running child behind. After
    // an explicit Stop the pid is 0 and nothing is signalled.
    if (m_pid > 0) Stop(SIGKILL);
    ::close(m_output);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // The first line the program writes; empty when it ends first.
  std::string FirstLine() {
    std::string line;
    char c = 0;
    while (::read(m_output, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Sends the signal and waits for the end; the wait status.
  int Stop(int signal) {
    ::kill(m_pid, signal);
    // Signal 0 delivers nothing, so Stop(0) simply waits for a child that is expected to end by
    // itself.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Once the child is reaped, the system may give its pid to another process, so it must not be
    // signalled again.
    m_pid = 0;
    return status;
  }

 private:
  pid_t m_pid = 0;
  int m_output = -1;
};

int PortOf(const std::string& url) {
  const auto colon = url.rfind(':');
  return std::stoi(url.substr(colon + 1));
}

// Returns the session id, or an empty string when no response arrives, which the TLS test uses as
// the sign of a refused connection.
std::string Login(httplib::Client& client) {
  const auto result =
      client.Post("/xml", RequestDocument(1000, "1.1", LoginContent("anna", "geheim")), "text/xml");
  return result ? Answer(result->body).Text("/zem/response/session_id") : std::string();
}

// Announces and uploads a file over the client; the new id, or 0.
int64_t UploadOver(httplib::Client& client, const std::string& session, const std::string& bytes) {
  // An upload takes two requests. The first announces name and size in the session and is answered
  // with an upload URL; the second posts the bytes as a form file to the path of that URL.
  const auto prepared = client.Post(("/xml;" + session).c_str(),
                                    RequestDocument(4600, "1.0",
                                                    "<upload><name>f.jpg</name><description/><media_type>image"
                                                    "</media_type><filename>f.jpg</filename><filesize>" +
                                                        std::to_string(bytes.size()) + "</filesize></upload>"),
                                    "text/xml");
  if (!prepared) return 0;
  const std::string url = Answer(prepared->body).Text("/zem/response/upload/url");
  if (url.empty()) return 0;
  const auto uploaded = client.Post(PathOf(url).c_str(), httplib::MultipartFormDataItems{
                                                             {"userfile", bytes, "f.jpg", "application/octet-stream"}});
  // The leading zero turns an empty answer into 0, where stoll would otherwise throw; "42" becomes
  // "042" and is still read as decimal 42.
  return uploaded ? std::stoll("0" + Answer(uploaded->body).Text("/media")) : 0;
}

// A missing file reads as an empty string, the same as an empty one.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

TEST(LocalServiceProgram, PrintsItsAddressServesAndEndsOnSigterm) {
  ScratchFolder data;
  ServiceProcess program({"--data", data.Path().string(), "--port", "0", "--user", "anna:geheim"});
  const std::string url = program.FirstLine();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // must stop the test on failure, because the substr below needs at least four characters.
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - 4), "/xml");
  httplib::Client client("127.0.0.1", PortOf(url));
  EXPECT_EQ(Login(client).size(), 32u);
  const int status = program.Stop(SIGTERM);
  // SIGTERM's default action would end the process by signal, so a normal exit shows that the
  // program handles it and shuts down in order.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(data.Path() / "albums.db"));
}

TEST(LocalServiceProgram, RefusesBadArguments) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"--port", "0"}, {"--data"}, {"--data", "/tmp", "--port", "x"},
                                             {"--data", "/tmp", "--user", "nopassword"},
                                             {"--data", "/tmp", "--tls", "only-a-certificate"}}) {
    ServiceProcess program(arguments);
    EXPECT_EQ(program.FirstLine(), "");
    const int status = program.Stop(0);
    ASSERT_TRUE(WIFEXITED(status));
    // Unusable arguments end with 2, while the certificate test below expects 1 for a failure that
    // shows only when the files are used.
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
}

// A self-signed certificate for 127.0.0.1 and its key in the folder, as name.crt and name.key.
void MakeCertificate(const std::filesystem::path& folder, const std::string& name) {
  // The key is written without a passphrase so that the service can load it unattended. The
  // address stands in subjectAltName because clients check the host they connect to against it.
  ASSERT_EQ(testsupport::RunChild({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                                   "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout",
                                   (folder / (name + ".key")).string(), "-out", (folder / (name + ".crt")).string()}),
            0);
}

// A client of the address that trusts only the certificate file.
httplib::Client TrustingClient(const std::string& address, const std::filesystem::path& certificate) {
  httplib::Client client(address);
  // A self-signed certificate is its own issuer, so the file can serve as the complete list of
  // authorities.
  client.set_ca_cert_path(certificate.c_str());
  client.enable_server_certificate_verification(true);
  return client;
}

TEST(LocalServiceProgram, ServesTheSameAnswersOverTls) {
  ScratchFolder data;
  MakeCertificate(data.Path(), "service");
  MakeCertificate(data.Path(), "stranger");
  ServiceProcess program({"--data", data.Path().string(), "--tls", (data.Path() / "service.crt").string(),
                          (data.Path() / "service.key").string(), "--user", "anna:geheim"});
  const std::string url = program.FirstLine();
  ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;
  const std::string server = url.substr(0, url.rfind('/'));

  httplib::Client trusting = TrustingClient(server, data.Path() / "service.crt");
  EXPECT_EQ(Login(trusting).size(), 32u);
  const auto redirect = trusting.Get(ServiceApi::kRedirectPath);
  ASSERT_TRUE(redirect);
  EXPECT_EQ(Answer(redirect->body).Text("/service_api/redirect/@url"), server + ServiceApi::kRequestPath);

  // This certificate has the same subject and address but another key, so only the signature check
  // can tell the two apart. Login stays empty since the handshake fails.
  httplib::Client stranger = TrustingClient(server, data.Path() / "stranger.crt");
  EXPECT_EQ(Login(stranger), "");
  // Speaking plain HTTP to the TLS port must yield no session either.
  httplib::Client plain("127.0.0.1", PortOf(url));
  EXPECT_EQ(Login(plain), "");
  const int status = program.Stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalServiceProgram, ACertificateItCannotUseEndsItWithAnError) {
  ScratchFolder data;
  MakeCertificate(data.Path(), "service");
  MakeCertificate(data.Path(), "other");
  // The key does not belong to the certificate.
  ServiceProcess program({"--data", data.Path().string(), "--tls", (data.Path() / "service.crt").string(),
                          (data.Path() / "other.key").string()});
  EXPECT_EQ(program.FirstLine(), "");
  const int status = program.Stop(0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(LocalServiceProgram, KilledDuringUploadsLeavesAConsistentStore) {
  ScratchFolder data;
  ServiceProcess program({"--data", data.Path().string(), "--user", "anna:geheim"});
  const int port = PortOf(program.FirstLine());
  // Uploads acknowledged by the service, by id, with their bytes.
  std::mutex acknowledgedLock;
  std::condition_variable enough;
  std::map<int64_t, std::string> acknowledged;
  std::atomic<bool> serviceGone{false};
  std::vector<std::thread> uploaders;
  for (int worker = 0; worker < 4; ++worker) {
    // The worker number is copied because the loop changes it; everything else is captured by
    // reference and outlives the threads, which are joined below.
    uploaders.emplace_back([&, worker] {
      httplib::Client client("127.0.0.1", port);
      const std::string session = Login(client);
      for (int round = 0; !session.empty() && !serviceGone; ++round) {
        // Each body is distinct, by letter between workers and by length between rounds: worker 2
        // in round 5 sends 202005 times 'c'. Content stored under a wrong id would therefore be
        // noticed.
        const std::string bytes(200'000 + worker * 1000 + round, static_cast<char>('a' + worker));
        const int64_t id = UploadOver(client, session, bytes);
        if (id == 0) break;
        // An upload enters the map only after its answer has arrived, so one cut off by the kill
        // is not expected to be in the store.
        const std::lock_guard<std::mutex> lock(acknowledgedLock);
        acknowledged[id] = bytes;
        enough.notify_all();
      }
    });
  }
  {
    std::unique_lock<std::mutex> lock(acknowledgedLock);
    // Waits until 20 uploads are through; the workers keep going, so the kill falls into running
    // traffic.
    enough.wait(lock, [&] { return acknowledged.size() >= 20; });
  }
  const int status = program.Stop(SIGKILL);
  serviceGone = true;
  // After the joins no thread touches the map, so it is read below without the lock.
  for (std::thread& uploader : uploaders) uploader.join();
  ASSERT_TRUE(WIFSIGNALED(status));

  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open((data.Path() / "albums.db").c_str(), &database), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(database, "PRAGMA integrity_check", -1, &check, nullptr);
  // SQLite answers the check with the single row "ok" when it finds no damage. This runs before
  // AlbumStore opens the same database.
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  // The statement must be finalized first, as sqlite3_close refuses a connection that still has
  // one.
  sqlite3_finalize(check);
  sqlite3_close(database);

  // The checks from here on see the folder as it is after the store has been opened again.
  AlbumStore store(data.Path());
  const auto user = store.CheckLogin("anna", "geheim");
  ASSERT_TRUE(user);
  const std::vector<MediaRecord> recorded = store.ArchivePage(*user, 1, 1'000'000);
  std::set<std::string> recordedFiles;
  for (const MediaRecord& media : recorded) {
    recordedFiles.insert(std::to_string(media.id));
    ASSERT_TRUE(std::filesystem::exists(store.MediaFile(media.id))) << media.id;
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(store.MediaFile(media.id))), media.fileSize);
  }
  // Acknowledged uploads must all be recorded with their exact bytes. The reverse is not required:
  // a record may exist whose answer was lost in the kill.
  for (const auto& [id, bytes] : acknowledged) {
    EXPECT_TRUE(recordedFiles.contains(std::to_string(id))) << id;
    EXPECT_EQ(Contents(store.MediaFile(id)), bytes) << id;
  }
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(data.Path() / "media")) {
    files.insert(entry.path().filename().string());
  }
  // Media files are named by id, so equal sets mean no file without a record and no record without
  // a file.
  EXPECT_EQ(files, recordedFiles);
  EXPECT_TRUE(std::filesystem::is_empty(data.Path() / "incoming"));
}

}  // namespace
}  // namespace localservice::testing
