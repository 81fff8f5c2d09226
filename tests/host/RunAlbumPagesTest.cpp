// qsa-host's run of action 0 against a local album service of the test's own: the component is pointed at the
// service's start document, the sample albums stand in when no album folder is given, and the help says so.
#include <gtest/gtest.h>

#include <sstream>

#include "host/HostProgramRun.h"
#include "localservice/AlbumService.h"
#include "support/TempRoot.h"

namespace {

using hosttest::HostRun;
using hosttest::ReadFile;
using hosttest::RunHost;

std::string Override(const testsupport::TempRoot& root, const std::string& key) {
  std::istringstream lines(ReadFile(root.Path() + "/qsa-host/qsa-host.ini"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

class RunAlbumPagesTest : public ::testing::Test {
 protected:
  RunAlbumPagesTest() {
    localservice::ServiceOptions options;
    options.dataFolder = m_root.Path() + "/service";
    std::filesystem::create_directories(options.dataFolder);
    m_service = std::make_unique<localservice::AlbumService>(options);
    m_service->Start();
  }

  testsupport::TempRoot m_root;
  std::unique_ptr<localservice::AlbumService> m_service;
};

TEST_F(RunAlbumPagesTest, ActionZeroStartsAtTheServicesStartDocumentAndOtherActionsDoNot) {
  const HostRun zero = RunHost({"run", "0", "--service", m_service->ServiceUrl()}, {}, m_root.Path());
  EXPECT_EQ(zero.exitCode, 0) << zero.err;
  EXPECT_EQ(Override(m_root, "qsa*starturl"), m_service->StartUrl());
  RunHost({"run", "1", "--service", m_service->ServiceUrl()}, {}, m_root.Path());
  EXPECT_EQ(Override(m_root, "qsa*starturl"), "") << "the album pages' start address is for action 0 only";
}

struct UploadCase {
  std::vector<std::string> flags;
  localservice::UploadForm form;
};

// The whole road through the real component: start document, engage, album page, its commands, every sample
// picture uploaded intact in the form the flags choose, and the page's close ending the run. (The refresh is not
// asked for: an upload this small may end before its keep-alive thread first looks.)
TEST_F(RunAlbumPagesTest, ActionZeroUploadsEverySamplePictureIntact) {
  const std::string albums = std::string(ORVEK_SOURCE_DIR) + "/host/samples/albums";
  const std::vector<UploadCase> cases = {{{}, localservice::UploadForm::kStream},
                                         {{"--flags", "0x200000"}, localservice::UploadForm::kMultipart}};
  for (size_t run = 0; run < cases.size(); ++run) {
    std::vector<std::string> arguments = {"run", "0", "--service", m_service->ServiceUrl(), "--albums", albums};
    arguments.insert(arguments.end(), cases[run].flags.begin(), cases[run].flags.end());
    const HostRun host = RunHost(arguments, {}, m_root.Path());
    ASSERT_EQ(host.exitCode, 0) << host.err;
    const std::vector<std::string> pictures = {"Harbour/harbour.jpg", "Harbour/market.jpg", "Morning/dawn.jpg"};
    for (const std::string& picture : pictures) {
      const std::string line =
          "upload " + picture + ": " + std::to_string(std::filesystem::file_size(albums + "/" + picture)) + " bytes\n";
      EXPECT_NE(host.out.find(line), std::string::npos) << host.out;
    }
    EXPECT_NE(host.out.find("action 0 done"), std::string::npos) << host.out;
    const auto ids = m_service->Engagements().SessionIds();
    ASSERT_EQ(ids.size(), run + 1);
    const localservice::EngageRecord record = *m_service->Engagements().Find(ids.back());
    ASSERT_EQ(record.albums.size(), 2u);
    ASSERT_EQ(record.uploads.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
      const localservice::ReceivedUpload* upload = record.Upload(i / 2, i % 2);
      ASSERT_NE(upload, nullptr) << pictures[i];
      EXPECT_EQ(upload->form, cases[run].form) << pictures[i];
      EXPECT_TRUE(ReadFile(upload->storedAt.string()) == ReadFile(albums + "/" + pictures[i])) << pictures[i];
    }
  }
}

TEST_F(RunAlbumPagesTest, TheSampleAlbumsHoldTheSamplePictures) {
  const std::string albums = std::string(ORVEK_SOURCE_DIR) + "/host/samples/albums";
  for (const char* picture : {"Harbour/harbour.jpg", "Harbour/market.jpg", "Morning/dawn.jpg"}) {
    const std::string name = std::filesystem::path(picture).filename().string();
    EXPECT_EQ(ReadFile(albums + "/" + picture), ReadFile(std::string(ORVEK_SOURCE_DIR) + "/host/samples/" + name))
        << picture;
  }
}

TEST_F(RunAlbumPagesTest, HelpDocumentsTheRunOfTheAlbumPages) {
  const HostRun help = RunHost({"--help"}, {}, m_root.Path());
  ASSERT_EQ(help.exitCode, 0);
  for (const char* text : {"run 0 [--albums DIR]", "host/samples/albums", "upload ALBUM/FILE: N bytes",
                           "action 0 done", "--flags 0x200000", "qsa*starturl"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
