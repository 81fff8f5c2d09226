/*
 * Runs downloads against a local test server to check when a partial file is continued and when it
 * is fetched afresh. Each test leaves a part and perhaps a record beside it, calls Download, then
 * compares the local file with the served body and counts the requests, in all and with a Range
 * header. A part is continued only if its record names the same address and version. A successful
 * download leaves no record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "qsa/transport/HttpFileDownloadTestSupport.h"

namespace {

using downloadtest::DownloadTest;
using downloadtest::MakeBody;
using downloadtest::RangeAnswer;
using downloadtest::ServedFile;

constexpr size_t kBodySize = 90000;
constexpr size_t kPartSize = 30000;

// The constructor registers the served file with m_server, a member of the base class and
// therefore already constructed.
class HttpFileDownloadResume : public DownloadTest {
 protected:
  HttpFileDownloadResume() : m_served(m_server, "/r.bin", MakeBody(kBodySize)) {}

  // A partial file this component made for the served address and version.
  void LeaveOwnPart(size_t size) {
    WriteLocal("r.bin", m_served.Body().substr(0, size));
    WriteRecord("r.bin", m_server.WideUrl("/r.bin"), ServedFile::kETag);
  }
  HRESULT Download() { return m_file.Download(Url("/r.bin"), kFolder, FALSE, nullptr, 0); }

  ServedFile m_served;
  CRkHttpFile m_file;
};

TEST_F(HttpFileDownloadResume, PartialFileIsContinuedWithTheRangeAndTheVersionItWasMadeFor) {
  LeaveOwnPart(kPartSize);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_FALSE(HasRecord("r.bin"));
  // One request asks for the remote status, the other fetches the bytes.
  ASSERT_EQ(m_server.RequestCount(), 2u);
  const testsupport::RecordedRequest last = m_server.LastRequest();
  EXPECT_EQ(last.Header("Range"), "bytes=" + std::to_string(kPartSize) + "-");
  // If-Range makes a server send the whole file when its version has changed, so bytes of two
  // versions are not joined.
  EXPECT_EQ(last.Header("If-Range"), ServedFile::kETag);
  // The count covers the whole file: 30000 bytes already on disk plus 60000 received.
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, static_cast<INT64>(kBodySize));
  EXPECT_EQ(m_file.GetTransferStatus().m_percent, 100u);
}

// What a server may answer to the range, and how many requests the download then makes in all.
struct RangeRow {
  const char* label;
  RangeAnswer answer;
  size_t requests;
};

// Two requests suffice when the answer can be used as it comes, be it the rest or the whole file.
// An answer that cannot be used costs a third request, made without a range.
const RangeRow kRangeRows[] = {
    {"PartialContent", RangeAnswer::kHonour, 2},
    {"WholeFileInstead", RangeAnswer::kIgnore, 2},
    {"RangeStartingElsewhere", RangeAnswer::kWrongStart, 3},
    {"UnsatisfiableForAPart", RangeAnswer::kUnsatisfiable, 3},
};

class HttpFileDownloadRangeAnswer : public HttpFileDownloadResume, public ::testing::WithParamInterface<RangeRow> {};

TEST_P(HttpFileDownloadRangeAnswer, FileEndsAsTheServerHasIt) {
  m_served.SetRangeAnswer(GetParam().answer);
  LeaveOwnPart(kPartSize);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_FALSE(HasRecord("r.bin"));
  EXPECT_EQ(m_server.RequestCount(), GetParam().requests);
  // Exactly one request may carry a range, so the retry cannot run into the same refusal again.
  EXPECT_EQ(RangedRequests(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileDownloadRangeAnswer, ::testing::ValuesIn(kRangeRows),
                         [](const ::testing::TestParamInfo<RangeRow>& info) { return info.param.label; });

TEST_F(HttpFileDownloadResume, UnsatisfiableRangeOfACompleteFileLeavesItAsItIs) {
  m_served.SetRangeAnswer(RangeAnswer::kUnsatisfiable);
  // The part has all 90000 bytes, so the range starts just past the last byte, 89999, and cannot
  // be satisfied. The same answer for a part of 30000 bytes leads to a fresh download instead.
  LeaveOwnPart(kBodySize);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_FALSE(HasRecord("r.bin"));
  // The ranged request being the last one shows that nothing was fetched after the refusal.
  EXPECT_EQ(m_server.LastRequest().Header("Range"), "bytes=" + std::to_string(kBodySize) + "-");
  EXPECT_EQ(m_file.GetTransferStatus().m_percent, 100u);
}

// Partial files that are not this component's for the served address and version.
struct ForeignPartRow {
  // A null recordUrlPath means that no record is written, and validator is then unused.
  const char* label;
  const char* recordUrlPath;
  const char* validator;
};

const ForeignPartRow kForeignRows[] = {
    {"NoRecord", nullptr, nullptr},
    {"RecordOfAnotherAddress", "/other.bin", ServedFile::kETag},
    {"RecordOfAnotherVersion", "/r.bin", "\"v0\""},
};

class HttpFileDownloadForeignPart : public HttpFileDownloadResume,
                                    public ::testing::WithParamInterface<ForeignPartRow> {};

TEST_P(HttpFileDownloadForeignPart, IsReplacedWithoutARange) {
  const ForeignPartRow& row = GetParam();
  // The filler differs from the part LeaveOwnPart writes, so that keeping it would show in the
  // comparison with the served body.
  WriteLocal("r.bin", std::string(kPartSize, 'x'));
  if (row.recordUrlPath != nullptr) WriteRecord("r.bin", m_server.WideUrl(row.recordUrlPath), row.validator);
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_EQ(RangedRequests(), 0u);
  EXPECT_FALSE(HasRecord("r.bin"));
}

INSTANTIATE_TEST_SUITE_P(Rows, HttpFileDownloadForeignPart, ::testing::ValuesIn(kForeignRows),
                         [](const ::testing::TestParamInfo<ForeignPartRow>& info) { return info.param.label; });

TEST_F(HttpFileDownloadResume, NoteThatIsNotOursIsNoRecord) {
  WriteLocal("r.bin", std::string(kPartSize, 'x'));
  // Address and validator are the right ones, but the leading format line is missing, so the note
  // must not count as a record.
  WriteLocal("r.bin.orvek-partial", Utf16ToUtf8(m_server.WideUrl("/r.bin")) + "\n\"v1\"\n");
  ASSERT_EQ(Download(), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_EQ(RangedRequests(), 0u);
}

// The part has 30000 bytes when the range is asked for and 120000 when the answer arrives. Writing
// the remaining 60000 at the old offset would leave foreign bytes behind, so the download has to
// start over with a third request.
TEST_F(HttpFileDownloadResume, FileThatGrewMeanwhileIsStartedOver) {
  WriteLocal("r.bin", m_served.Body().substr(0, kPartSize));
  WriteRecord("r.bin", m_server.WideUrl("/grows.bin"), ServedFile::kETag);
  const std::string local = LinuxPath("r.bin");
  const std::string body = m_served.Body();
  // The handler runs on a server thread and therefore holds its own copies of the path and the
  // body.
  m_server.Get("/grows.bin", [local, body](const httplib::Request& request, httplib::Response& response) {
    // Another writer adds more than the rest of the file would overwrite.
    if (request.has_header("Range")) std::ofstream(local, std::ios::binary | std::ios::app) << std::string(kBodySize, 'z');
    response.set_header("ETag", ServedFile::kETag);
    response.set_content(body, "application/octet-stream");
  });
  // The local name is given explicitly because the address ends in grows.bin, while the part and
  // its record belong to r.bin.
  CString name = u"r.bin";
  ASSERT_EQ(m_file.Download(Url("/grows.bin"), kFolder, FALSE, &name, 0), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), body);
  EXPECT_EQ(m_server.RequestCount(), 3u);
  EXPECT_EQ(RangedRequests(), 1u);
}

// Part and record both fit the address, yet an address given only to the constructor must lead to
// a full download.
TEST_F(HttpFileDownloadResume, WithoutTheAddressArgumentNothingIsResumed) {
  LeaveOwnPart(kPartSize);
  CRkHttpFile file(nullptr, Url("/r.bin"), kFolder);
  ASSERT_EQ(file.Download(CString(), CString(), FALSE, nullptr, 0), S_OK);
  EXPECT_EQ(ReadLocal("r.bin"), m_served.Body());
  EXPECT_EQ(RangedRequests(), 0u);
}

}  // namespace
