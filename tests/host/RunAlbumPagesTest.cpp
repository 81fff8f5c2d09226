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
