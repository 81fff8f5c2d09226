// Where the album pages start: a configured start address wins without the service directory being asked, and
// without one the retail information document is the address.
#include <gtest/gtest.h>

#include <string>

#include "platform/types/WideString.h"
#include "tests/qsa/core/RkQsaTestSupport.h"
#include "support/HttpTestServer.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::ProbeQsa;

// Each test has its own HTTP server standing in for the service directory. The constructor points
// both ping_url and the userdata starturl at that server, so asking it would raise its
// RequestCount. StartUrl runs GetStartUrl on the object and returns the address as UTF-8.
class RkQsaStartUrlTest : public AppFixture {
 protected:
  RkQsaStartUrlTest() {
    Set(u"Internet_Settings", u"ping_url", m_directory.WideUrl().c_str());
    Set(u"userdata", u"starturl", m_directory.WideUrl("/service_api").c_str());
  }
  ~RkQsaStartUrlTest() override { m_object->Release(); }
  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    ASSERT_TRUE(m_app.WriteProfileString(section, key, value));
  }
  std::string StartUrl(bool askDirectory) {
    CString url;
    m_object->GetStartUrl(url, true, askDirectory);
    return Utf16ToUtf8(std::u16string(url.GetString()));
  }

  testsupport::HttpTestServer m_directory;
  // Holds one reference from creation, given back by the destructor while the base class's m_app
  // still exists.
  ProbeQsa* m_object = new ProbeQsa(nullptr);
};

TEST_F(RkQsaStartUrlTest, AConfiguredStartAddressIsTakenWithoutAskingTheDirectory) {
  // The directory may be asked here, so a count of zero shows that the configured address settles
  // it first.
  Set(u"qsa", u"starturl", u"http://127.0.0.1:1/service/start_zem/retail_info.xml");
  EXPECT_EQ(StartUrl(true), "http://127.0.0.1:1/service/start_zem/retail_info.xml");
  EXPECT_EQ(m_directory.RequestCount(), 0u);
}

TEST_F(RkQsaStartUrlTest, WithoutOneTheRetailInformationDocumentIsTheAddress) {
  EXPECT_EQ(StartUrl(false), "http://www.orvek.com/service/start_zem/retail_info.xml");
  EXPECT_EQ(m_directory.RequestCount(), 0u);
}

}  // namespace
