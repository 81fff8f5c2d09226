// One exchange over libcurl, driven directly: an unread body stops at the window's cap instead of piling up, and
// the window then hands out every byte in order; libcurl's results map onto the Internet errors.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "InetTestSupport.h"
#include "platform/inet/HttpTransfer.h"

namespace {

using platform::inet::HttpTransfer;
using platform::inet::TransferSpec;

TEST(HttpTransferWindow, AnUnreadBodyStopsAtTheCap) {
  ASSERT_TRUE(platform::inet::EnsureCurlReady());
  testsupport::HttpTestServer server;
  std::string body(8 * 1024 * 1024, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
  server.Get("/big", [&body](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/octet-stream");
  });
  auto cache = std::make_shared<platform::inet::CurlConnectionCache>();
  {
    HttpTransfer transfer(cache);
    TransferSpec spec;
    spec.url = server.Url("/big");
    spec.host = "127.0.0.1";
    spec.method = "GET";
    ASSERT_EQ(transfer.Start(spec), 0u);
    // Much longer than the body needs to arrive when nobody stops it.
    for (int round = 0; round < 150 && !transfer.Finished(); ++round) {
      transfer.Perform();
      transfer.Wait(2);
    }
    EXPECT_TRUE(transfer.HeadersDone());
    EXPECT_FALSE(transfer.Finished());
    EXPECT_GE(transfer.Buffered(), HttpTransfer::kBodyWindowBytes);
    EXPECT_LE(transfer.Buffered(), HttpTransfer::kBodyWindowBytes + CURL_MAX_WRITE_SIZE);

    std::string received;
    char chunk[65536];
    while (!transfer.Finished() || transfer.Buffered() > 0) {
      received.append(chunk, transfer.Take(chunk, sizeof chunk));
      transfer.Perform();
      if (transfer.Buffered() == 0) transfer.Wait(2);
    }
    EXPECT_EQ(transfer.Error(), 0u);
    EXPECT_TRUE(received == body) << received.size() << " bytes received";
  }
}

struct CurlCase {
  CURLcode code;
  long verifyResult;
  DWORD error;
};

class CurlErrors : public testing::TestWithParam<CurlCase> {};

TEST_P(CurlErrors, MapOntoTheInternetErrors) {
  EXPECT_EQ(platform::inet::InternetErrorFromCurl(GetParam().code, GetParam().verifyResult), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Results, CurlErrors,
    testing::Values(CurlCase{CURLE_OK, 0, 0}, CurlCase{CURLE_COULDNT_CONNECT, 0, ERROR_INTERNET_CANNOT_CONNECT},
                    CurlCase{CURLE_COULDNT_RESOLVE_HOST, 0, ERROR_INTERNET_NAME_NOT_RESOLVED},
                    CurlCase{CURLE_OPERATION_TIMEDOUT, 0, ERROR_INTERNET_TIMEOUT},
                    CurlCase{CURLE_PARTIAL_FILE, 0, ERROR_INTERNET_CONNECTION_ABORTED},
                    CurlCase{CURLE_RECV_ERROR, 0, ERROR_INTERNET_CONNECTION_RESET},
                    CurlCase{CURLE_URL_MALFORMAT, 0, ERROR_INTERNET_INVALID_URL},
                    CurlCase{CURLE_UNSUPPORTED_PROTOCOL, 0, ERROR_HTTP_INVALID_SERVER_RESPONSE},
                    CurlCase{CURLE_GOT_NOTHING, 0, ERROR_HTTP_INVALID_SERVER_RESPONSE},
                    CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED,
                             ERROR_INTERNET_SEC_CERT_DATE_INVALID},
                    CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
                             ERROR_INTERNET_INVALID_CA},
                    CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_UNSPECIFIED, ERROR_INTERNET_SEC_CERT_CN_INVALID},
                    CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_REVOKED, ERROR_INTERNET_SEC_CERT_REVOKED},
                    CurlCase{CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_INVALID_CA, ERROR_INTERNET_SEC_INVALID_CERT},
                    CurlCase{CURLE_SSL_CONNECT_ERROR, 0, ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
                    CurlCase{CURLE_ABORTED_BY_CALLBACK, 0, ERROR_INTERNET_OPERATION_CANCELLED},
                    CurlCase{CURLE_OUT_OF_MEMORY, 0, ERROR_NOT_ENOUGH_MEMORY},
                    CurlCase{CURLE_FTP_WEIRD_PASV_REPLY, 0, ERROR_INTERNET_INTERNAL_ERROR}));

}  // namespace
