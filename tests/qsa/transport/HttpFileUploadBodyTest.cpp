// What an upload puts on the wire: the multipart builder, the body byte for byte as a raw peer reads it, the raw
// body, the request line and headers, the file name's encoding as a real multipart parser sees it, and what is
// refused before anything is sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qsa/transport/HttpFileTestSupport.h"
#include "qsa/transport/HttpFileUploadTestSupport.h"
#include "qsa/transport/UploadExchange.h"
#include "support/HttpTestServer.h"

namespace {

using testsupport::RawHttpPeer;
using testsupport::RawRequest;
using uploadtest::DefaultMultipartBody;
using uploadtest::Text;
using uploadtest::Utf8;

// These tests send nothing. They drive the object's part buffers directly and compare the text it
// has gathered. The expected text takes its boundary from the same object, so no test depends on
// the boundary's value.
class HttpFileUploadBuilder : public ::testing::Test {
 protected:
  std::u16string B() { return Text(m_file.GetBoundary()); }
  CRkHttpFile m_file;
};

// With TRUE a piece gets a delimiter line before it; with FALSE it gets a line end after it. The
// first delimiter has no line end in front, because the body must start with the two dashes. Empty
// pieces add nothing in either mode, so the two empty calls leave no trace in the expected text.
TEST_F(HttpFileUploadBuilder, OpensTheFirstPartWithoutALineEndAndLaterOnesWithOne) {
  m_file.AddFormPart(u"Content-Disposition: form-data; name=\"a\"\r\n", TRUE);
  m_file.AddFormPart(u"", FALSE);
  // The leading line end is the blank line that separates the part's headers from its value. The
  // builder does not insert it, so the caller has to supply it.
  m_file.AddFormPart(u"\r\none", FALSE);
  m_file.AddFormPart(u"", TRUE);
  m_file.AddFormPart(u"Content-Disposition: form-data; name=\"b\"\r\n", TRUE);
  EXPECT_EQ(Text(m_file.GetLeadingFormParts()), u"--" + B() + u"\r\nContent-Disposition: form-data; name=\"a\"\r\n" +
                                                    u"\r\none\r\n" + u"\r\n--" + B() +
                                                    u"\r\nContent-Disposition: form-data; name=\"b\"\r\n");
}

// Trailing pieces are joined without any delimiter or line end: nothing, then "\r\n--x", then "y"
// gives "\r\n--xy". A caller therefore writes complete delimiters into trailing text.
TEST_F(HttpFileUploadBuilder, TrailingPartsAreKeptAsTheyStandAndResetEmptiesEverything) {
  m_file.AddTrailingFormPart(u"");
  m_file.AddTrailingFormPart(u"\r\n--x");
  m_file.AddTrailingFormPart(u"y");
  EXPECT_EQ(Text(m_file.GetTrailingFormParts()), u"\r\n--xy");
  m_file.AddFormPart(u"lead", TRUE);
  ASSERT_EQ(m_file.AddHeaderLine(u"X-Test: 1"), S_OK);
  // The status is changed through the returned reference, so the checks after the reset can tell
  // cleared fields from kept ones: the byte count goes back to 0 while the address survives.
  m_file.GetTransferStatus().m_bytesDone = 7;
  m_file.GetTransferStatus().m_url = u"http://keep/";
  m_file.ResetUpload();
  EXPECT_TRUE(m_file.GetLeadingFormParts().IsEmpty());
  EXPECT_TRUE(m_file.GetTrailingFormParts().IsEmpty());
  EXPECT_EQ(m_file.GetHeaderLines().GetSize(), 0);
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, 0);
  EXPECT_EQ(Text(m_file.GetTransferStatus().m_url), u"http://keep/");
}

// The name becomes the test's suffix, so it has to be unique and made of characters gtest accepts.
// The written text is only what stands between the quotes of filename, not the whole header line.
struct DispositionRow {
  const char* name;
  const char16_t* fileName;
  const char16_t* written;
};

class HttpFileUploadDisposition : public ::testing::TestWithParam<DispositionRow> {};

// A quote would close the filename value and a line break would start a new header, so they are
// written as %22, %0D and %0A. A percent sign is left alone, so "100%.jpg" comes out unchanged.
// The result ends with its own line end and can be handed to AddFormPart as it is.
TEST_P(HttpFileUploadDisposition, EscapesWhatCouldEndTheHeader) {
  const DispositionRow& row = GetParam();
  EXPECT_EQ(Text(FormatUploadFileDisposition(row.fileName)),
            std::u16string(u"Content-Disposition: form-data; name=\"userfile\"; filename=\"") + row.written + u"\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpFileUploadDisposition,
    ::testing::Values(DispositionRow{"Plain", u"photo.jpg", u"photo.jpg"},
                      DispositionRow{"NonAsciiStaysText", u"B\u00e4ume \u20ac.jpg", u"B\u00e4ume \u20ac.jpg"},
                      DispositionRow{"Quote", u"a\"b.jpg", u"a%22b.jpg"},
                      DispositionRow{"HeaderInjection", u"x\r\nX-Evil: 1\r\n.jpg", u"x%0D%0AX-Evil: 1%0D%0A.jpg"},
                      DispositionRow{"PercentStays", u"100%.jpg", u"100%.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The members here are destroyed before the base fixture's destructor calls CoUninitialize, so the
// uploading object is gone while COM is still initialised on the test thread.
class HttpFileUploadBody : public uploadtest::UploadTest {
 protected:
  // Usable once per test: it waits for one recorded request and expects exactly one, so a second
  // call on the same peer would report a wrong count. The checks do not stop the test; if nothing
  // arrived, an empty request comes back and the caller's own comparisons fail on it.
  RawRequest UploadOnce(const CString& path, BOOL multipart, DWORD mode, HRESULT expected = S_OK) {
    EXPECT_EQ(m_file.UploadFile(m_peer.WideUrl("/up?x=1").c_str(), path, nullptr, multipart, u"multipart/form-data",
                                mode),
              expected);
    const std::vector<RawRequest> requests = uploadtest::AwaitRequests(m_peer, 1);
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RawRequest() : requests.back();
  }
  std::string B() { return Utf8(m_file.GetBoundary()); }

  RawHttpPeer m_peer;
  CRkHttpFile m_file;
};

TEST_F(HttpFileUploadBody, WithoutCallerPartsIsTheDefaultFilePartExactly) {
  // Split so that the 'b' is a letter and not part of the \x01 escape.
  static constexpr char kContent[] = "\x00\x01" "binary\r\n--not-a-boundary\xff";
  // The length is passed explicitly because the content starts with a zero byte, at which a string
  // built from the pointer alone would end. Subtracting 1 drops the literal's terminator.
  const std::string content(kContent, sizeof kContent - 1);
  const RawRequest request = UploadOnce(WriteLocalFile(u"photo.jpg", content), TRUE, 0);
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix:
  // the request line is the first thing sent, with its query intact.
  EXPECT_EQ(request.head.rfind("POST /up?x=1 HTTP/1.0\r\n", 0), 0u) << request.head;
  EXPECT_EQ(request.body, DefaultMultipartBody(B(), "photo.jpg", content));
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
  EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=" + B());
  EXPECT_EQ(request.HeaderCount("Content-Length"), 1u);
}

// Once the caller has added leading parts, no default file part is generated. The last caller part
// must therefore be the file's own headers, because the file's bytes are sent straight after it.
TEST_F(HttpFileUploadBody, CallerPartsComeFirstAndTheFileFollowsThemDirectly) {
  m_file.AddFormPart(u"Content-Disposition: form-data; name=\"title\"\r\n", TRUE);
  m_file.AddFormPart(u"\r\nHoliday \u00e4", FALSE);
  m_file.AddFormPart(u"Content-Disposition: form-data; name=\"media\"; filename=\"m.bin\"\r\n", TRUE);
  // The line end appended to this piece doubles as the blank line that ends the headers, so the
  // file's bytes start right behind it.
  m_file.AddFormPart(u"Content-Type: image/jpeg\r\n", FALSE);
  // This text carries its own delimiter, header and blank line, since trailing parts are sent as
  // they stand. The upload then adds the closing delimiter after "end".
  const std::u16string tail =
      u"\r\n--" + Text(m_file.GetBoundary()) + u"\r\nContent-Disposition: form-data; name=\"tail\"\r\n\r\nend";
  m_file.AddTrailingFormPart(tail.c_str());
  ASSERT_EQ(m_file.AddHeaderLine(u"X-Caller: yes"), S_OK);
  const RawRequest request = UploadOnce(WriteLocalFile(u"m.bin", "FILE"), TRUE, 0);
  const std::string expected = "--" + B() + "\r\nContent-Disposition: form-data; name=\"title\"\r\n" +
                               "\r\nHoliday \xc3\xa4\r\n" + "\r\n--" + B() +
                               "\r\nContent-Disposition: form-data; name=\"media\"; filename=\"m.bin\"\r\n" +
                               "Content-Type: image/jpeg\r\n\r\n" + "FILE" + "\r\n--" + B() +
                               "\r\nContent-Disposition: form-data; name=\"tail\"\r\n\r\nend" + "\r\n--" + B() + "--\r\n";
  EXPECT_EQ(request.body, expected);
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(expected.size()));
  EXPECT_EQ(request.Header("X-Caller"), "yes");
}

TEST_F(HttpFileUploadBody, PartsStayInTheObjectSoASecondUploadClosesTwice) {
  const CString path = WriteLocalFile(u"twice.txt", "abc");
  UploadOnce(path, TRUE, 0);
  // The second upload finds the default file part of the first still among the leading parts and
  // does not add another. The closing delimiter is appended to the trailing parts on each upload,
  // so it now appears twice. Calling ResetUpload in between would empty both buffers.
  ASSERT_EQ(m_file.UploadFile(m_peer.WideUrl("/again").c_str(), path, nullptr, TRUE, u"multipart/form-data", 0), S_OK);
  const std::vector<RawRequest> requests = uploadtest::AwaitRequests(m_peer, 2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, DefaultMultipartBody(B(), "twice.txt", "abc") + "\r\n--" + B() + "--\r\n");
  EXPECT_EQ(requests[1].Header("Content-Length"), std::to_string(requests[1].body.size()));
}

// The helper still passes a multipart content type, yet raw mode sends no Content-Type header at
// all. The trailing parts are also left untouched: no closing delimiter is added to them.
TEST_F(HttpFileUploadBody, RawModeSendsOnlyTheFileBytesWhateverPartsTheObjectHolds) {
  m_file.AddFormPart(u"Content-Disposition: form-data; name=\"ignored\"\r\n", TRUE);
  m_file.AddTrailingFormPart(u"\r\n--trailing");
  const RawRequest request = UploadOnce(WriteLocalFile(u"raw.bin", "raw bytes only"), FALSE, 0);
  EXPECT_EQ(request.body, "raw bytes only");
  EXPECT_EQ(request.Header("Content-Length"), "14");
  EXPECT_EQ(request.HeaderCount("Content-Type"), 0u);
  EXPECT_EQ(Text(m_file.GetTrailingFormParts()), u"\r\n--trailing");
}

// Starting at offset 4 in a ten-byte file leaves 10 - 4 = 6 bytes. The length header and both
// status counters refer to those six, not to the size of the file.
TEST_F(HttpFileUploadBody, PutAndFromOffsetShapeTheRequest) {
  m_file.SetUploadStartOffset(4);
  const RawRequest request = UploadOnce(WriteLocalFile(u"part.bin", "0123456789"), FALSE,
                                        HTTPFILE_MODE_PUT | HTTPFILE_MODE_FROM_OFFSET);
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.body, "456789");
  EXPECT_EQ(request.Header("Content-Length"), "6");
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesTotal, 6);
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesDone, 6);
}

// The offset stays stored in the object, so without the mode bit it must have no effect: all ten
// bytes go out although 4 is set.
TEST_F(HttpFileUploadBody, TheOffsetIsOnlyUsedWithItsModeBit) {
  m_file.SetUploadStartOffset(4);
  const RawRequest request = UploadOnce(WriteLocalFile(u"whole.bin", "0123456789"), FALSE, 0);
  EXPECT_EQ(request.body, "0123456789");
}

// The status splits the local path into the bare file name and the folder with its closing
// backslash, and keeps the address with its query.
TEST_F(HttpFileUploadBody, TheTransferStatusNamesFileFolderAndAddress) {
  UploadOnce(WriteLocalFile(u"named.txt", "x"), FALSE, 0);
  const TTransferStatus& status = m_file.GetTransferStatus();
  EXPECT_EQ(Text(status.m_fileName), u"named.txt");
  EXPECT_EQ(Text(status.m_target), u"C:\\upload\\");
  EXPECT_EQ(Text(status.m_url), m_peer.WideUrl("/up?x=1"));
  EXPECT_EQ(status.m_percent, 100u);
}

// When createFile is false nothing is written to disk and content goes unused; the test then uses
// a path at which it has created no file.
struct RefusedRow {
  const char* name;
  const char* content;
  INT64 offset;
  DWORD mode;
  bool createFile;
};

// The parameter comes in through WithParamInterface because the body fixture already derives from
// Test; TestWithParam would bring in a second Test base.
class HttpFileUploadRefused : public HttpFileUploadBody, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(HttpFileUploadRefused, FailsAndSendsNothing) {
  const RefusedRow& row = GetParam();
  const CString path = row.createFile ? WriteLocalFile(u"refused.bin", row.content) : CString(u"C:\\upload\\none.bin");
  m_file.SetUploadStartOffset(row.offset);
  EXPECT_EQ(m_file.UploadFile(m_peer.WideUrl("/").c_str(), path, nullptr, TRUE, u"multipart/form-data", row.mode),
            E_FAIL);
  EXPECT_EQ(m_peer.RequestCount(), 0u);
  // The refusal comes before the default file part is built, so a failed call leaves nothing
  // behind that a later upload from the same object would send.
  EXPECT_TRUE(m_file.GetLeadingFormParts().IsEmpty());
}

// What counts is that at least one byte remains to be sent. With "abc", offset 3 leaves 3 - 3 = 0
// bytes and is refused just like 9, which lies beyond the end, and -1. An empty file is refused
// even without an offset.
INSTANTIATE_TEST_SUITE_P(Rows, HttpFileUploadRefused,
                         ::testing::Values(RefusedRow{"EmptyFile", "", 0, 0, true},
                                           RefusedRow{"MissingFile", "", 0, 0, false},
                                           RefusedRow{"OffsetAtTheEnd", "abc", 3, HTTPFILE_MODE_FROM_OFFSET, true},
                                           RefusedRow{"OffsetPastTheEnd", "abc", 9, HTTPFILE_MODE_FROM_OFFSET, true},
                                           RefusedRow{"NegativeOffset", "abc", -1, HTTPFILE_MODE_FROM_OFFSET, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpFileUploadBody, AnEmptyPathOrAFolderIsRefused) {
  // Writing a file inside it is what creates the folder, so the second call below is given a path
  // that exists but is a folder.
  WriteLocalFile(u"sub\\inside.txt", "x");
  EXPECT_EQ(m_file.UploadFile(m_peer.WideUrl().c_str(), u"", nullptr, TRUE, u"multipart/form-data", 0), E_FAIL);
  EXPECT_EQ(m_file.UploadFile(m_peer.WideUrl().c_str(), u"C:\\upload\\sub", nullptr, TRUE, u"multipart/form-data", 0),
            E_FAIL);
  EXPECT_EQ(m_peer.RequestCount(), 0u);
}

// The content type becomes part of a header line, where a line break would begin another header.
// This is reported as E_INVALIDARG, unlike the E_FAIL given for an unusable file.
TEST_F(HttpFileUploadBody, AContentTypeWithALineBreakIsRefused) {
  const CString path = WriteLocalFile(u"ct.bin", "x");
  EXPECT_EQ(m_file.UploadFile(m_peer.WideUrl().c_str(), path, nullptr, TRUE, u"text/plain\r\nX-Evil: 1", 0),
            E_INVALIDARG);
  EXPECT_EQ(m_peer.RequestCount(), 0u);
}

TEST_F(HttpFileUploadBody, ABodyOver4GiBAnnouncesAll64BitsOfItsLength) {
  const CString path = WriteLocalFile(u"huge.bin", "");
  // This is 4294967301. Cut to 32 bits it would be 5, so a truncated length shows up at once in
  // the header and in the status.
  const ULONGLONG size = 0x100000000ull + 5;
  std::filesystem::resize_file(settingstest::LinuxPath(path), size);
  // The peer hangs up after reading the head, so the test does not have to receive 4 GiB. The
  // upload fails as a result, but the head has been recorded and the total in the status remains
  // set.
  m_peer.SetDefault({RawHttpPeer::Behaviour::kCloseAfterHead, "", 0});
  const HRESULT hr = m_file.UploadFile(m_peer.WideUrl().c_str(), path, nullptr, FALSE, u"", 0);
  EXPECT_TRUE(FAILED(hr));
  const std::vector<RawRequest> requests = uploadtest::AwaitRequests(m_peer, 1);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(size));
  EXPECT_EQ(m_file.GetTransferStatus().m_bytesTotal, static_cast<INT64>(size));
}

TEST_F(HttpFileUploadBody, AddressesPartsAndHeadersAreLoggedWithSecretsMasked) {
  // Created before the upload so that it catches what the call logs. The search for the plain
  // password covers the whole captured text, so it must not slip through in any other logged line
  // either.
  httpfiletest::CapturedLog log;
  const CString path = WriteLocalFile(u"log.txt", "x");
  ASSERT_EQ(m_file.UploadFile(m_peer.WideUrl("/up?password=hunter2").c_str(), path, nullptr, TRUE,
                              u"multipart/form-data", 0),
            S_OK);
  const std::u16string text = log.TakeText();
  EXPECT_NE(text.find(u"LOG_WRITE[File: "), std::u16string::npos);
  EXPECT_NE(text.find(u"URL: " + m_peer.WideUrl("/up?password=***")), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_EQ(text.find(u"hunter2"), std::u16string::npos);
  EXPECT_NE(text.find(u"filename=\"log.txt\""), std::u16string::npos);
  EXPECT_NE(text.find(u"Content-Length: "), std::u16string::npos);
  EXPECT_NE(text.find(u"Content-Type: multipart/form-data; boundary="), std::u16string::npos);
}

class HttpFileUploadParsed : public uploadtest::UploadTest {
 protected:
  // The route is registered in the constructor, before a test body can send anything. Its short
  // XML reply is what the first test reads back through the answer stream.
  HttpFileUploadParsed() {
    m_server.Post("/form", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<ok/>", "text/xml");
    });
  }
  httpfiletest::CapturedLog m_log;
  testsupport::HttpTestServer m_server;
};

TEST_F(HttpFileUploadParsed, AServerFindsTheFileNameAsItsUtf8BytesOnceAndTheContent) {
  CRkHttpFile file;
  const std::string content = "caf\xc3\xa9 \x00\x01 bytes";
  const CString path = WriteLocalFile(u"B\u00e4ume \u20ac.jpg", content);
  CComPtr<IStream> answer;
  ASSERT_EQ(file.UploadFile(m_server.WideUrl("/form").c_str(), path, &answer.p, TRUE, u"multipart/form-data", 0),
            S_OK)
      << Utf16ToUtf8(m_log.TakeText());
  const testsupport::RecordedRequest request = m_server.LastRequest();
  ASSERT_EQ(request.parts.size(), 1u);
  EXPECT_EQ(request.parts[0].name, "userfile");
  // The umlaut is the two bytes C3 A4 and the euro sign the three bytes E2 82 AC. A name encoded
  // twice would arrive longer, with each of those bytes expanded again.
  EXPECT_EQ(request.parts[0].fileName, "B\xc3\xa4ume \xe2\x82\xac.jpg");
  EXPECT_EQ(request.parts[0].contentType, "application/octet-stream");
  EXPECT_EQ(request.parts[0].content, content);
  EXPECT_EQ(uploadtest::StreamBytes(answer), "<ok/>");
}

// The caller opens the file part itself, using the formatted disposition and then a content type,
// which is why the server sees image/png instead of the default type and two parts rather than
// three.
TEST_F(HttpFileUploadParsed, CallerFieldsArriveAsFieldsBesideTheFile) {
  CRkHttpFile file;
  file.AddFormPart(u"Content-Disposition: form-data; name=\"album\"\r\n", TRUE);
  file.AddFormPart(u"\r\nSommer", FALSE);
  file.AddFormPart(FormatUploadFileDisposition(u"pic.png"), TRUE);
  file.AddFormPart(u"Content-Type: image/png\r\n", FALSE);
  ASSERT_EQ(file.UploadFile(m_server.WideUrl("/form").c_str(), WriteLocalFile(u"pic.png", "PNG"), nullptr, TRUE,
                            u"multipart/form-data", 0),
            S_OK);
  const testsupport::RecordedRequest request = m_server.LastRequest();
  ASSERT_EQ(request.parts.size(), 2u);
  // Parts are told apart by name, so the checks do not rely on the order in which the server lists
  // them.
  for (const testsupport::RecordedPart& part : request.parts) {
    if (part.name == "album") {
      // A piece added without opening a part ends with its own line end, before the next delimiter's.
      EXPECT_EQ(part.content, "Sommer\r\n");
    } else {
      EXPECT_EQ(part.name, "userfile");
      EXPECT_EQ(part.fileName, "pic.png");
      EXPECT_EQ(part.contentType, "image/png");
      EXPECT_EQ(part.content, "PNG");
    }
  }
}

}  // namespace
