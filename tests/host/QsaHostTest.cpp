// qsa-host as a user runs it: the demonstration end to end, the help, its error lines, and the album commands
// against a local album service of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "host/HostProgramRun.h"
#include "localservice/AlbumService.h"
#include "support/TempRoot.h"

namespace {

using hosttest::HostRun;
using hosttest::ReadFile;
using hosttest::RunHost;

// The sample pictures are used both as upload sources and as the reference for the downloaded
// bytes.
const std::string kSamples = std::string(ORVEK_SOURCE_DIR) + "/host/samples";
// Exit code for a command line that cannot be carried out as written; an operation that was tried
// and failed gives 1.
constexpr int kWrongCommandLine = 2;

// One line on standard error, naming the program.
void ExpectOneErrorLine(const HostRun& run, const std::string& fragment) {
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. It
  // is also the check that catches empty output, for which the next comparison holds because both
  // sides are npos.
  EXPECT_EQ(run.err.rfind("qsa-host: ", 0), 0u) << run.err;
  // The first newline must be the last character, which allows exactly one line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
}

// The number after word in the program's output ("album 7" gives 7); 0 when there is none.
unsigned IdAfter(const std::string& out, const std::string& word) {
  // The match holds positions inside out, which therefore has to outlive it. Only the first
  // occurrence counts, so after an upload of two files the id of the first is returned.
  std::smatch match;
  if (!std::regex_search(out, match, std::regex(word + " ([0-9]+)"))) return 0;
  return static_cast<unsigned>(std::stoul(match[1]));
}

TEST(QsaHostTest, DemoRunsEndToEndAgainstItsOwnService) {
  const testsupport::TempRoot root;
  // The demo gets no service address and no extra variables: it has to bring everything it needs
  // itself. The file comparison is done by the program, and the test only looks for its verdict in
  // the output.
  const HostRun run = RunHost({"demo"}, {}, root.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("downloaded media 1: same as dawn.jpg"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("logged out"), std::string::npos) << run.out;
  for (const char* sample : {"dawn.jpg", "harbour.jpg", "market.jpg"}) {
    EXPECT_NE(run.out.find(std::string("\"") + sample + "\""), std::string::npos) << "the tree lists " << sample;
  }
  // The service it started is stopped and its data folder gone.
  EXPECT_TRUE(std::filesystem::is_empty(root.Path() + "/localservice"));
}

TEST(QsaHostTest, HelpDocumentsEveryCommand) {
  const testsupport::TempRoot root;
  const HostRun run = RunHost({"--help"}, {}, root.Path());
  ASSERT_EQ(run.exitCode, 0);
  // Besides the commands, the list holds options, the password variable and the format of the
  // printed box line. Only their presence is checked, so the help can be reworded freely around
  // them.
  for (const char* command : {"demo", "login", "logout", "tree", "create-folder", "create-album", "upload", "download",
                              "move", "delete", "limits", "services", "log stream", "log save", "log set", "run",
                              "--service", "--password-file", "QSA_PASSWORD", "--answer", "box: CAPTION: TEXT -> BUTTON",
                              "--tls"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
}

// The fragment is only a part of the expected line; the rest of the line is left open.
struct WrongUse {
  std::vector<std::string> arguments;
  int exitCode;
  std::string fragment;
};

TEST(QsaHostTest, WrongUseIsOneReadableLine) {
  const testsupport::TempRoot root;
  const std::vector<WrongUse> cases = {
      {{"frobnicate"}, kWrongCommandLine, "unknown command frobnicate"},
      {{"tree", "--colour", "red"}, kWrongCommandLine, "unknown option --colour"},
      {{"upload", "a.jpg"}, kWrongCommandLine, "upload needs --album"},
      {{"download", "x", "--album", "1"}, kWrongCommandLine, "the media id is not a number: x"},
      {{"delete", "everything", "1"}, kWrongCommandLine, "delete takes media, album or folder"},
      {{"upload", "/nowhere/a.jpg", "--album", "1"}, kWrongCommandLine, "no such file: /nowhere/a.jpg"},
      {{"download", "1", "--album", "1", "--to", "/nowhere"}, kWrongCommandLine, "no such folder: /nowhere"},
      {{"log", "set"}, kWrongCommandLine, "log needs a FILE"},
      {{"tree", "--service", "ftp://127.0.0.1/xml"}, kWrongCommandLine, "not an http or https address"},
      {{"run", "1", "--answer", "maybe"}, kWrongCommandLine, "--answer names no button: maybe"},
      {{"run", "1", "--answer"}, kWrongCommandLine, "--answer needs a value"},
  };
  for (const WrongUse& use : cases) {
    SCOPED_TRACE(use.arguments[0]);
    // A password is supplied in every case, so a missing one cannot be the error reported in place
    // of the expected one.
    const HostRun run = RunHost(use.arguments, {{"QSA_PASSWORD", "Geheim123"}}, root.Path());
    EXPECT_EQ(run.exitCode, use.exitCode);
    ExpectOneErrorLine(run, use.fragment);
  }
}

TEST(QsaHostTest, ServicesListsTheStartActions) {
  const testsupport::TempRoot root;
  const HostRun run = RunHost({"services"}, {}, root.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The trailing space ends the number, so service 50 would not pass for service 5 in the line
  // below.
  EXPECT_NE(run.out.find("service 0 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("service 5 "), std::string::npos) << run.out;
}

// The print service is not there: the run's error box is printed and answered, the run fails with the error.
TEST(QsaHostTest, TheComponentsBoxIsPrintedAndAnswered) {
  const testsupport::TempRoot root;
  // The two escapes are the UTF-8 bytes of ü. A hex escape takes in every hex digit that follows,
  // and it ends properly here because g is not one.
  const std::string box = "box: ORVEK Online Services: ORVEK Online Druck Service ist nicht verf\xC3\xBCgbar.";
  // The box has only OK: a given cancel is not one of its buttons, so it gets its default too.
  for (const std::vector<std::string>& answers :
       {std::vector<std::string>{}, {"--answer", "ok"}, {"--answer", "cancel", "--answer", "yes"}}) {
    std::vector<std::string> arguments = {"run", "1"};
    arguments.insert(arguments.end(), answers.begin(), answers.end());
    const HostRun run = RunHost(arguments, {}, root.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The box must come first on standard error; the newline in front of the failure text below
    // shows that the error starts a line of its own after it.
    ASSERT_EQ(run.err.rfind(box, 0), 0u) << run.err;
    const std::string line = run.err.substr(0, run.err.find('\n'));
    EXPECT_TRUE(line.ends_with(" -> ok")) << line;
    EXPECT_NE(run.err.find("\nqsa-host: running action 1 failed: 0x80040111"), std::string::npos) << run.err;
  }
}

// The lines of the host's settings file below the temporary root.
std::string HostSettings(const testsupport::TempRoot& root) { return ReadFile(root.Path() + "/qsa-host/qsa-host.ini"); }

// The value of an override line "key=value" of the settings file; empty without one.
std::string Override(const std::string& settings, const std::string& key) {
  // Sections are ignored and the first line that begins with the key and an equals sign wins. For
  // main*applname_override, 22 characters long, the value starts at offset 23.
  std::istringstream lines(settings);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// Each run points the component's connectivity check (and, over TLS, its service directory) at the service it
// started, in the host's own settings file, which keeps the user's lines and which the component reads.
TEST(QsaHostTest, TheComponentIsPointedAtTheHostsOwnService) {
  // Both runs share this root on purpose: the plain run must cope with the settings file that the
  // TLS run leaves behind.
  const testsupport::TempRoot root;
  // The folder and file are made before the program first runs, so it finds existing user settings
  // that it has to merge with rather than replace.
  std::filesystem::create_directories(root.Path() + "/qsa-host");
  std::ofstream(root.Path() + "/qsa-host/qsa-host.ini")
      << "[orvekqsa-overrides]\nmain*applname_override=Eigene Zeile\n[notes]\nkept=1\n";

  const HostRun tls = RunHost({"run", "1", "--tls"}, {}, root.Path());
  EXPECT_EQ(tls.exitCode, 1) << tls.err;
  // The caption of the box is the overridden application name, which proves that the component
  // read this very file.
  EXPECT_EQ(tls.err.rfind("box: Eigene Zeile: ", 0), 0u) << "the component reads the host's file: " << tls.err;
  const std::string overTls = HostSettings(root);
  const std::string probe = Override(overTls, "Internet_Settings*ping_url");
  // The port differs from run to run, so it is matched as digits; regex_match covers the whole
  // value, so nothing may follow the final slash.
  EXPECT_TRUE(std::regex_match(probe, std::regex("https://127\\.0\\.0\\.1:[0-9]+/"))) << overTls;
  // The probe address ends in a slash, so the directory's path is appended directly. Both
  // overrides must therefore name the same host and port.
  EXPECT_EQ(Override(overTls, "userdata*starturl"), probe + "user/client_redirects/service_api/extservices.php");
  EXPECT_EQ(Override(overTls, "main*applname_override"), "Eigene Zeile");
  EXPECT_NE(overTls.find("[notes]\nkept=1\n"), std::string::npos) << overTls;

  const HostRun plain = RunHost({"run", "1"}, {}, root.Path());
  EXPECT_EQ(plain.exitCode, 1) << plain.err;
  // Read again after the second run: the probe must now be http, and the userdata*starturl line
  // that the TLS run wrote must be gone, while the user's own line is still there.
  const std::string overHttp = HostSettings(root);
  EXPECT_TRUE(std::regex_match(Override(overHttp, "Internet_Settings*ping_url"),
                               std::regex("http://127\\.0\\.0\\.1:[0-9]+/")))
      << overHttp;
  EXPECT_EQ(overHttp.find("starturl"), std::string::npos) << "a plain service is no start address: " << overHttp;
  EXPECT_EQ(Override(overHttp, "main*applname_override"), "Eigene Zeile");
  EXPECT_TRUE(std::filesystem::is_empty(root.Path() + "/localservice"));
}

TEST(QsaHostTest, LogsInOverTlsWithTheCertificateItMade) {
  const testsupport::TempRoot root;
  // ORVEK_CA_FILE names a file that does not exist, so the login can only succeed if the host has
  // the connection use its own certificate in place of this inherited setting.
  const HostRun run = RunHost({"login", "--tls"}, {{"ORVEK_CA_FILE", "/nowhere/ca.pem"}}, root.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("logged in and out as demo"), std::string::npos) << run.out;
  EXPECT_TRUE(Override(HostSettings(root), "Internet_Settings*ping_url").starts_with("https://127.0.0.1:"));
  // The code for a wrong command line shows that the combination itself is rejected, and not that
  // a connection to this address failed.
  const HostRun elsewhere = RunHost({"login", "--tls", "--service", "https://127.0.0.1:1/xml"},
                                    {{"QSA_PASSWORD", "Geheim123"}}, root.Path());
  EXPECT_EQ(elsewhere.exitCode, kWrongCommandLine);
  ExpectOneErrorLine(elsewhere, "--tls is for the local service");
}

// The album commands against a service the test runs, as with --service on a real one.
class QsaHostServiceTest : public ::testing::Test {
 protected:
  // m_service is initialised from Options(), which reads m_root, so m_root has to stay declared
  // first. The user is stored before Start, so the account exists when the first request can
  // arrive.
  QsaHostServiceTest() : m_service(Options()) {
    m_service.Store().SetUser("anna", "Geheim123", int64_t{1} << 30, int64_t{1} << 30);
    m_service.Start();
  }
  localservice::ServiceOptions Options() const {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    return options;
  }
  // The service and user options are appended after the command's own arguments. The password
  // travels in the environment, and a test can pass a different one to provoke a failed login or
  // to show that another source is used.
  HostRun Host(std::vector<std::string> arguments, const std::string& password = "Geheim123") {
    arguments.insert(arguments.end(), {"--service", m_service.ServiceUrl(), "--user", "anna"});
    return RunHost(arguments, {{"QSA_PASSWORD", password}}, m_root.Path());
  }

  // Runs a command that must succeed and answers the id its output gives after word.
  unsigned NewId(const std::vector<std::string>& arguments, const std::string& word) {
    const HostRun run = Host(arguments);
    // EXPECT is used because the fatal ASSERT macros cannot be used in a function that returns a
    // value. After a failure the test continues with whatever id was found, possibly 0.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const unsigned id = IdAfter(run.out, word);
    EXPECT_NE(id, 0u) << run.out;
    return id;
  }
  // The tree's lines below the album line of albumId, up to the next album or folder.
  std::string AlbumLines(unsigned albumId) {
    // Each call runs the tree command again, so the result reflects what earlier commands changed
    // on the service.
    const HostRun tree = Host({"tree"});
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
    // The space after the id keeps album 1 from matching album 12.
    const size_t start = tree.out.find("  album " + std::to_string(albumId) + " ");
    if (start == std::string::npos) return "no album";
    // The search starts 8 characters on, the length of the indent and the word album, so that it
    // does not find this album's own heading again. Without a later match the rest of the output
    // is returned.
    const size_t end = tree.out.find("album ", start + 8);
    return tree.out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  testsupport::TempRoot m_root;
  localservice::AlbumService m_service;
};

TEST_F(QsaHostServiceTest, FolderAlbumUploadTreeAndDownload) {
  const HostRun folder = Host({"create-folder", "Urlaub"});
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  const unsigned folderId = IdAfter(folder.out, "folder");
  ASSERT_NE(folderId, 0u) << folder.out;
  const HostRun album = Host({"create-album", "Strand", "--folder", std::to_string(folderId)});
  ASSERT_EQ(album.exitCode, 0) << album.err;
  const unsigned albumId = IdAfter(album.out, "album");
  ASSERT_NE(albumId, 0u) << album.out;
  const HostRun upload = Host({"upload", kSamples + "/harbour.jpg", kSamples + "/market.jpg", "--album",
                               std::to_string(albumId)});
  ASSERT_EQ(upload.exitCode, 0) << upload.err;
  // This is the first media id printed, that of harbour.jpg, which was given first; the comparison
  // at the end of the test depends on that order.
  const unsigned mediaId = IdAfter(upload.out, "media");
  ASSERT_NE(mediaId, 0u) << upload.out;

  const HostRun tree = Host({"tree"});
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  EXPECT_NE(tree.out.find("folder " + std::to_string(folderId) + " \"Urlaub\" (1 albums)"), std::string::npos)
      << tree.out;
  EXPECT_NE(tree.out.find("album " + std::to_string(albumId) + " \"Strand\""), std::string::npos) << tree.out;
  // The size and dimensions are those of the sample file, so replacing the sample means changing
  // this text.
  EXPECT_NE(tree.out.find("\"harbour.jpg\" 188 bytes 40x40"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("\"market.jpg\""), std::string::npos) << tree.out;

  const std::string target = m_root.Path() + "/downloads";
  std::filesystem::create_directories(target);
  const HostRun download = Host({"download", std::to_string(mediaId), "--album", std::to_string(albumId), "--to", target});
  ASSERT_EQ(download.exitCode, 0) << download.err;
  // The first output line is the path of the saved file. The test checks its folder and its
  // contents but leaves the file name to the program.
  const std::string saved = download.out.substr(0, download.out.find('\n'));
  EXPECT_EQ(std::filesystem::path(saved).parent_path(), std::filesystem::path(target)) << saved;
  EXPECT_EQ(ReadFile(saved), ReadFile(kSamples + "/harbour.jpg"));
}

TEST_F(QsaHostServiceTest, MoveAndDelete) {
  const std::string folder = std::to_string(NewId({"create-folder", "Reisen"}, "folder"));
  const unsigned first = NewId({"create-album", "Hin", "--folder", folder}, "album");
  const unsigned second = NewId({"create-album", "Her", "--folder", folder}, "album");
  const unsigned media = NewId({"upload", kSamples + "/dawn.jpg", "--album", std::to_string(first)}, "media");
  // Holds both the id and the quoted name, so another picture's line cannot be mistaken for this
  // one.
  const std::string mediaLine = "media " + std::to_string(media) + " \"dawn.jpg\"";

  const HostRun move =
      Host({"move", std::to_string(media), "--from", std::to_string(first), "--to", std::to_string(second)});
  ASSERT_EQ(move.exitCode, 0) << move.err;
  // Checking both albums tells a move from a copy, which would leave the line in the first album
  // as well.
  EXPECT_EQ(AlbumLines(first).find(mediaLine), std::string::npos);
  EXPECT_NE(AlbumLines(second).find(mediaLine), std::string::npos);

  const HostRun deleteMedia = Host({"delete", "media", std::to_string(media)});
  ASSERT_EQ(deleteMedia.exitCode, 0) << deleteMedia.err;
  EXPECT_EQ(AlbumLines(second).find(mediaLine), std::string::npos);
  // The first album is empty by now, since its only picture was moved away.
  const HostRun deleteAlbum = Host({"delete", "album", std::to_string(first)});
  ASSERT_EQ(deleteAlbum.exitCode, 0) << deleteAlbum.err;
  // This is the text AlbumLines returns when the tree has no heading for the id; an album that was
  // merely empty would still give its heading.
  EXPECT_EQ(AlbumLines(first), "no album");
}

TEST_F(QsaHostServiceTest, WrongPasswordIsOneReadableLine) {
  const HostRun run = Host({"login"}, "falsch");
  // A refused login counts as a failed operation and so gives 1, not the code for a wrong command
  // line.
  EXPECT_EQ(run.exitCode, 1);
  ExpectOneErrorLine(run, "logging in as anna failed");
}

TEST_F(QsaHostServiceTest, PasswordComesFromAFile) {
  const std::string file = m_root.Path() + "/password";
  // The newline at the end is deliberate: the program has to strip it, or the password would not
  // match.
  std::ofstream(file) << "Geheim123\n";
  // The environment holds a wrong password at the same time, so success shows that the file takes
  // precedence over QSA_PASSWORD.
  const HostRun run = Host({"limits", "--password-file", file}, "falsch");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("space   "), std::string::npos) << run.out;
}

}  // namespace
