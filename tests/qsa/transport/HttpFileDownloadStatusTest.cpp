/*
 * Checks the two calls that ask about a remote file without storing it: GetRemoteFileStatus, which
 * fills a status record and selected headers, and QueryRemoteFile, which also hands out the raw
 * header lines. A fixture serves one clip of 4321 bytes with a fixed modification date, and the
 * tests compare the results with these values. Further handlers are added for redirects and error
 * answers.
 */
#include <gtest/gtest.h>

#include <string>

#include "qsa/transport/HttpFileDownloadTestSupport.h"

namespace {

using downloadtest::DownloadTest;
using downloadtest::ServedFile;
using downloadtest::Text;

// Seconds since 1970 of ServedFile::kLastModified.
constexpr INT64 kServedModified = 784887151;

class HttpFileDownloadStatus : public DownloadTest {
 protected:
  // The path is registered without a query string, while the tests ask for it with ?id=3; the
  // handler is still found, and the reported name must keep the query.
  HttpFileDownloadStatus() : m_served(m_server, "/media/clip.mp4", std::string(4321, 'c')) {
    m_served.SetContentType("video/mp4");
  }

  ServedFile m_served;
  CRkHttpFile m_file;
  TRemoteFileStatus m_status = {};
};

TEST_F(HttpFileDownloadStatus, RemoteStatusGivesSizeTimesNameAndTheAskedHeaders) {
  CArray<DWORD> queries;
  queries.Add(HTTP_QUERY_CONTENT_TYPE);
  queries.Add(HTTP_QUERY_REFRESH);
  queries.Add(HTTP_QUERY_ETAG);
  CStringArray values;
  // An old entry shows that the list is replaced: three queries must give exactly three values,
  // not four.
  values.Add(u"stale");
  ASSERT_EQ(m_file.GetRemoteFileStatus(Url("/media/clip.mp4?id=3"), &m_status, &queries, &values), S_OK);
  EXPECT_EQ(m_status.m_size, 4321u);
  EXPECT_EQ(m_status.m_mtime, kServedModified);
  // The answer carries only a modification date, so it serves as creation time too, and the access
  // time stays zero.
  EXPECT_EQ(m_status.m_ctime, kServedModified);
  EXPECT_EQ(m_status.m_atime, 0);
  EXPECT_EQ(std::u16string(m_status.m_szFullName), u"/media/clip.mp4?id=3");
  ASSERT_EQ(values.GetSize(), 3);
  EXPECT_EQ(Text(values[0]), u"video/mp4");
  // A header the server did not send still takes its place as an empty string, so that values[i]
  // belongs to queries[i].
  EXPECT_TRUE(values[1].IsEmpty());
  EXPECT_EQ(Text(values[2]), u"\"v1\"");
  // The caller's own status record was filled, so the transfer state of the object must stay as it
  // was.
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesTotal, 0);
}

TEST_F(HttpFileDownloadStatus, OwnRecordsSizeBecomesTheTransfersTotal) {
  TTransferStatus& own = m_file.GetTransferStatus();
  // Here the target is the record inside the object's transfer status, and this alone makes the
  // size become the transfer total as well.
  ASSERT_EQ(m_file.GetRemoteFileStatus(Url("/media/clip.mp4?id=3"), &own.m_remoteStatus, nullptr, nullptr), S_OK);
  EXPECT_EQ(own.m_bytesTotal, 4321);
}

TEST_F(HttpFileDownloadStatus, RemoteStatusFailsForMissingArgumentsAndAnswersFromThreeHundred) {
  EXPECT_EQ(m_file.GetRemoteFileStatus(CString(), &m_status, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(m_file.GetRemoteFileStatus(Url("/media/clip.mp4?id=3"), nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(m_file.GetRemoteFileStatus(Url("/none"), &m_status, nullptr, nullptr), E_FAIL);
  // A 304 carries no target to follow, so it reaches the caller as a status of 300 or above and
  // counts as a failure.
  m_server.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.status = 304; });
  EXPECT_EQ(m_file.GetRemoteFileStatus(Url("/moved"), &m_status, nullptr, nullptr), E_FAIL);
}

TEST_F(HttpFileDownloadStatus, QueryGivesTheHeaderLinesWithoutReadingTheBody) {
  CStringArray lines;
  // A line from an earlier use must be gone after the call, as the lookup below would otherwise
  // find it.
  lines.Add(u"X-Left-Over: 1");
  ASSERT_EQ(m_file.QueryRemoteFile(Url("/media/clip.mp4?id=3"), &m_status, &lines, 0), S_OK);
  EXPECT_EQ(m_status.m_size, 4321u);
  EXPECT_EQ(m_status.m_mtime, kServedModified);
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(lines, u"Content-Type")), u"video/mp4");
  ASSERT_GT(lines.GetSize(), 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
  // the status line comes first.
  EXPECT_EQ(Text(lines[0]).rfind(u"HTTP/1.", 0), 0u);
  EXPECT_TRUE(CRkHttpFile::GetHeaderValue(lines, u"X-Left-Over").IsEmpty());
  // The header block ends with an empty line; neither that nor any line break may end up in the
  // list.
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    EXPECT_FALSE(lines[i].IsEmpty());
    EXPECT_EQ(lines[i].FindOneOf(u"\r\n"), -1);
  }
  EXPECT_EQ(m_server.LastRequest().method, "GET");
  EXPECT_EQ(m_server.LastRequest().version, "HTTP/1.0");
}

TEST_F(HttpFileDownloadStatus, QueryWithoutAutomaticRedirectsSeesTheRedirectAndItsTarget) {
  m_server.Get("/old", [this](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(m_server.Url("/media/clip.mp4?id=3"), 302);
  });
  CStringArray lines;
  // With the flag set, a 302 is a valid result, and its Location header is what the caller is
  // after.
  ASSERT_EQ(m_file.QueryRemoteFile(Url("/old"), &m_status, &lines, INTERNET_FLAG_NO_AUTO_REDIRECT), S_OK);
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(lines, u"Location")), Text(Url("/media/clip.mp4?id=3")));
  EXPECT_NE(Text(lines[0]).find(u"302"), std::u16string::npos);
  // Must be checked before the second query, which adds requests of its own.
  EXPECT_EQ(m_server.RequestCount(), 1u);

  CStringArray followed;
  ASSERT_EQ(m_file.QueryRemoteFile(Url("/old"), &m_status, &followed, 0), S_OK);
  EXPECT_EQ(Text(CRkHttpFile::GetHeaderValue(followed, u"Content-Type")), u"video/mp4");
  EXPECT_EQ(m_status.m_size, 4321u);
}

TEST_F(HttpFileDownloadStatus, QueryFailsForMissingArgumentsOtherSchemesAndErrorAnswers) {
  CStringArray lines;
  EXPECT_EQ(m_file.QueryRemoteFile(CString(), &m_status, &lines, 0), E_FAIL);
  EXPECT_EQ(m_file.QueryRemoteFile(Url("/media/clip.mp4?id=3"), nullptr, &lines, 0), E_FAIL);
  EXPECT_EQ(m_file.QueryRemoteFile(u"ftp://127.0.0.1/x", &m_status, &lines, 0), E_FAIL);
  EXPECT_EQ(m_file.QueryRemoteFile(Url("/none"), &m_status, &lines, 0), E_FAIL);
  // The request for /none did get an answer, but a failed query hands out no header lines.
  EXPECT_EQ(lines.GetSize(), 0);
}

}  // namespace
