// The product record: the host's record completed with a test name, the host program's version and a client GUID
// kept across objects, the settings' overrides of product id, mandator and partner, and a failing host call.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "qsa/base/RkQsaException.h"
#include "qsa/base/VersionInfo.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// Keeps only the low byte of each unit and stops at the terminator, which is enough for the ASCII
// names and GUIDs compared here.
std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

class ProductProbe : public CRkQsa2 {
 public:
  ProductProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::GetProductInfo;
  using CRkQsa::JoinProductName;
  using CRkQsa::m_pCallback;
  using CRkQsa::ParseVersionText;
  using CRkQsa::SplitProductName;
};

class RkQsaHostProductInfoTest : public AppFixture {
 protected:
  // The host pointer is lent without AddRef and is therefore cleared again before the object's
  // last Release.
  RkQsaHostProductInfoTest() { m_object->m_pCallback = m_host.Unknown(); }
  ~RkQsaHostProductInfoTest() override {
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0);
  }

  // The record starts as 0x5A bytes, so a field that GetProductInfo leaves unset cannot pass for
  // zero or for an empty string. Without an argument the fixture's object is asked.
  TQsaProductInfo Product(ProductProbe* object = nullptr) {
    TQsaProductInfo product;
    std::memset(&product, 0x5A, sizeof product);
    EXPECT_EQ((object != nullptr ? object : m_object)->GetProductInfo(&product, nullptr), S_OK);
    return product;
  }

  FakeHost m_host;
  ProductProbe* m_object = new ProductProbe();
};

// The fake offers nothing here, so every field has to be filled in by the component itself.
TEST_F(RkQsaHostProductInfoTest, WithoutTheHostsRecordATestNameTheProgramsVersionAndAKeptGuid) {
  const TQsaProductInfo product = Product();
  EXPECT_EQ(Narrow(product.productName), "/test");
  DWORD expected[4] = {};
  ProductProbe::ParseVersionText(GetProductVersion(CString()), expected);
  // Makes sure that the program has a version at all; otherwise four zeros would match four zeros
  // and prove nothing.
  EXPECT_NE(expected[0] | expected[1] | expected[2] | expected[3], 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(product.version[i], expected[i]) << i;
  const std::string guid = Narrow(product.clientGuid);
  // The last two groups of the usual GUID form stand together without a dash, 4 + 12 = 16 digits,
  // and the letters are lower case.
  EXPECT_TRUE(std::regex_match(guid, std::regex("\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{16}\\}"))) << guid;
  CString stored;
  m_app.GetString(stored, u"qsa", u"guid", u"");
  EXPECT_EQ(Narrow(stored.GetString()), guid);
  // The second object has no host and shares only the settings with the first, so an equal GUID
  // must have been read back from the stored value.
  ProductProbe* second = new ProductProbe();
  EXPECT_EQ(Narrow(Product(second).clientGuid), guid) << "the client id stays";
  second->Release();
}

TEST_F(RkQsaHostProductInfoTest, TheHostsRecordStaysWhereItIsComplete) {
  m_host.Offer(IID_IRkQsaCB_GetProductInfo);
  const std::u16string name = u"prod*mand#part";
  const std::u16string guid = u"{host-guid}";
  std::memcpy(m_host.product.productName, name.c_str(), (name.size() + 1) * 2);
  std::memcpy(m_host.product.clientGuid, guid.c_str(), (guid.size() + 1) * 2);
  m_host.product.version[1] = 7;
  const TQsaProductInfo product = Product();
  EXPECT_EQ(Narrow(product.productName), "prod*mand#part");
  EXPECT_EQ(Narrow(product.clientGuid), "{host-guid}");
  EXPECT_EQ(product.version[0], 0u);
  EXPECT_EQ(product.version[1], 7u);
  // The override replaces only its own part of the name: prod*mand#part is split, mand becomes
  // other, and the parts are joined again.
  ASSERT_TRUE(m_app.WriteProfileString(u"main", u"override_mandator", u"other"));
  EXPECT_EQ(Narrow(Product().productName), "prod*other#part");
}

TEST_F(RkQsaHostProductInfoTest, AFailingHostCallRaisesTheComponentsError) {
  m_host.Offer(IID_IRkQsaCB_GetProductInfo);
  m_host.answer = E_ACCESSDENIED;
  TQsaProductInfo product;
  // Starts as success, so a call that returns without raising anything fails the comparison at the
  // end.
  HRESULT raised = S_OK;
  try {
    m_object->GetProductInfo(&product, nullptr);
  } catch (CException* error) {
    auto* qsaError = dynamic_cast<CRkQsaException*>(error);
    ASSERT_NE(qsaError, nullptr);
    // The code is copied out first, because Delete destroys the exception object.
    raised = qsaError->m_hr;
    error->Delete();
  }
  EXPECT_EQ(raised, E_ACCESSDENIED);
}

// A product name, its three expected parts, and the name expected from joining them again.
struct SplitCase {
  const char16_t* name;
  const char16_t* productId;
  const char16_t* mandator;
  const char16_t* partner;
  const char16_t* joined;
};

// A star introduces the mandator and a hash the partner, in either order, and joining puts the
// star first. So prod#pa*ma splits into prod, ma and pa and comes back as prod*ma#pa. An empty
// part is joined without its sign, and the product id itself may be empty, as in *mand.
TEST(RkQsaProductNameTest, SplitAndJoin) {
  for (const SplitCase& entry : {SplitCase{u"prod", u"prod", u"", u"", u"prod"},
                                 SplitCase{u"prod*mand#part", u"prod", u"mand", u"part", u"prod*mand#part"},
                                 SplitCase{u"prod#part", u"prod", u"", u"part", u"prod#part"},
                                 SplitCase{u"prod#pa*ma", u"prod", u"ma", u"pa", u"prod*ma#pa"},
                                 SplitCase{u"*mand", u"", u"mand", u"", u"*mand"}}) {
    CString productId, mandator, partner;
    ProductProbe::SplitProductName(CString(entry.name), productId, mandator, partner);
    EXPECT_EQ(std::u16string(productId.GetString()), entry.productId) << Narrow(entry.name);
    EXPECT_EQ(std::u16string(mandator.GetString()), entry.mandator) << Narrow(entry.name);
    EXPECT_EQ(std::u16string(partner.GetString()), entry.partner) << Narrow(entry.name);
    EXPECT_EQ(std::u16string(ProductProbe::JoinProductName(productId, mandator, partner).GetString()), entry.joined);
  }
}

}  // namespace
