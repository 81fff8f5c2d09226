// What the album page dialog takes from outside only within bounds or as text: the start document up to its cap,
// command blocks up to their number of commands, and addresses shown on the component's error pages escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "qsa/dialogs/RkPageCommandBlock.h"
#include "tests/qsa/dialogs/RkQsaDlgTestFixture.h"

namespace {

using qsadlgtest::Answer;
using qsadlgtest::RkQsaDlgTest;

// The agent of the Internet functions' download of the start document; the redirect request carries the service's.
constexpr const char* kStartDocumentAgent = "ORVEKQSA";

struct StartDocumentCase {
  const char* name;
  size_t bytes;
  // Downloads of the start document: a document over the cap fails its download, which is tried again.
  int downloads;
};

class RkQsaDlgStartDocumentTest : public RkQsaDlgTest, public ::testing::WithParamInterface<StartDocumentCase> {};

TEST_P(RkQsaDlgStartDocumentTest, AStartDocumentOverItsCapFailsItsDownloadAndTheRedirectRequestDecides) {
  const StartDocumentCase& row = GetParam();
  StepWhenIdle();
  std::atomic<int> downloads{0};
  const std::string document(row.bytes, 'x');
  const std::string redirect = "<zem><redirect url=\"" + m_server.Url("/engage") + "\"/></zem>";
  m_server.Get("/start", [&](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value("User-Agent") == kStartDocumentAgent) {
      ++downloads;
      Answer(response, document, "text/html");
    } else {
      Answer(response, redirect, "text/xml");
    }
  });
  ServePage("/page", "<action value=\"close\"/>");
  EXPECT_EQ(Run(), S_OK) << "the start document decides nothing";
  EXPECT_EQ(downloads.load(), row.downloads);
  const std::vector<std::string> paths = Paths();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "POST /engage"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RkQsaDlgStartDocumentTest,
    ::testing::Values(StartDocumentCase{"AtTheCap", kMaxStartDocumentBytes, 1},
                      StartDocumentCase{"OverTheCap", kMaxStartDocumentBytes + 1, 2}),
    [](const ::testing::TestParamInfo<StartDocumentCase>& info) { return std::string(info.param.name); });

struct BlockCase {
  const char* name;
  // The block's action elements and what else it holds.
  std::string actions;
};

class RkQsaDlgBlockCapTest : public RkQsaDlgTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RkQsaDlgBlockCapTest, ABlockOverACapIsRefusedWithNoneOfItsCommandsRun) {
  OneJpegAlbum();
  StepWhenIdle();
  ServePage("/page", GetParam().actions + "<action value=\"close\"/>");
  EXPECT_EQ(Run(), E_INVALIDARG) << "the error page's error, kept when the user closes it";
  EXPECT_TRUE(m_host.setIds.empty()) << "no command of the block ran";
  EXPECT_NE(m_errorPage.find("unerwartete Daten"), std::string::npos) << m_errorPage;
}

std::string StoreAlbumIds(size_t count) {
  std::string actions;
  for (size_t i = 0; i < count; ++i) actions += "<action value=\"storealbumid\" album=\"Holiday\" id=\"x\"/>";
  return actions;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, RkQsaDlgBlockCapTest,
    ::testing::Values(BlockCase{"MoreCommandsThanTheCap", StoreAlbumIds(kMaxPageCommands)},
                      BlockCase{"MoreBytesThanTheCap",
                                StoreAlbumIds(1) + "<!--" + std::string(kMaxPageCommandBytes, 'p') + "-->"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(RkQsaDlgTest, AnAddressOnAnErrorPageIsShownAsText) {
  OneJpegAlbum();
  // An upload address the request object refuses fails the upload with an error that names the address.
  ServePage("/page",
            "<action value=\"upload\" url=\"ftp://127.0.0.1/&lt;script&gt;alert(1)&lt;/script&gt;?a=1&amp;b=2\">"
            "<media name=\"C:\\pics\\a.jpg\" album=\"Holiday\"/></action>");
  EXPECT_LT(Run(), 0);
  EXPECT_NE(m_errorPage.find("ftp://127.0.0.1/&lt;script&gt;alert(1)&lt;/script&gt;?a=1&amp;b=2"), std::string::npos)
      << m_errorPage;
  EXPECT_EQ(m_errorPage.find("<script"), std::string::npos) << m_errorPage;
}

}  // namespace
