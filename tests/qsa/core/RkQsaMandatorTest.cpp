// The central object's mandator: the product name's parts read with one parser, and the user data's mandator
// answered from the host's product information.
#include <gtest/gtest.h>

#include "tests/qsa/core/RkQsaProductHostSupport.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::ProbeQsa;
using rkqsatest::ProductHost;

struct SplitCase {
  const char16_t* text;
  const char16_t* productId;
  const char16_t* mandator;
  const char16_t* partner;
};

const SplitCase kSplitCases[] = {
    {u"", u"", u"", u""},
    {u"prod", u"prod", u"", u""},
    {u"prod*brand", u"prod", u"brand", u""},
    {u"prod*brand#shop", u"prod", u"brand", u"shop"},
    {u"prod#shop*brand", u"prod", u"brand", u"shop"},
    {u"p*a#b*c", u"p", u"ac", u"b"},
    {u"*brand", u"", u"brand", u""},
    {u"prod**#", u"prod", u"", u""},
};

TEST(RkQsaProductName, SplitAndMandatorReadTheSameParts) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    CString productId, mandator, partner;
    CRkQsa::SplitProductName(c.text, productId, mandator, partner);
    EXPECT_EQ(std::u16string(c.productId), std::u16string(productId.GetString()));
    EXPECT_EQ(std::u16string(c.mandator), std::u16string(mandator.GetString()));
    EXPECT_EQ(std::u16string(c.partner), std::u16string(partner.GetString()));
    EXPECT_EQ(std::u16string(c.mandator), std::u16string(CRkQsa::GetMandatorFromProductName(c.text).GetString()));
  }
}

class RkQsaMandatorTest : public rkqsatest::AppFixture {
 protected:
  RkQsaMandatorTest() : m_object(new ProbeQsa(nullptr)) {}
  ~RkQsaMandatorTest() override { EXPECT_EQ(0u, m_object->Release()); }

  // The mandator as the user data's own operation answers it, through IRkUserData.
  CString UserDataMandator(IUnknown* callback) {
    IRkUserData* userData = nullptr;
    EXPECT_EQ(S_OK, m_object->QueryInterface(IID_IRkUserData, reinterpret_cast<void**>(&userData)));
    CString mandator = u"unset";
    userData->GetMandator(&mandator, callback);
    userData->Release();
    return mandator;
  }

  ProductHost m_host;
  ProbeQsa* m_object;
};

TEST_F(RkQsaMandatorTest, UserDataMandatorComesFromTheHostsProductName) {
  m_host.productName = u"prod*brand#shop";
  EXPECT_EQ(u"brand", std::u16string(UserDataMandator(&m_host).GetString()));
  EXPECT_EQ(0, m_host.refs.load());
}

TEST_F(RkQsaMandatorTest, NoMandatorWithoutOneInTheNameOrWithoutTheCallback) {
  EXPECT_EQ(u"", std::u16string(UserDataMandator(&m_host).GetString()));
  m_host.productName = u"prod*brand";
  m_host.offersProduct = false;
  EXPECT_EQ(u"", std::u16string(UserDataMandator(&m_host).GetString()));
  EXPECT_EQ(u"", std::u16string(UserDataMandator(nullptr).GetString()));
  EXPECT_EQ(0, m_host.refs.load());
}

}  // namespace
