// The central object's mandators: the product name's parts read with one parser, the user data's mandator from
// the host's product information, the registry records of several products' mandators, and impersonation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaImpersonation.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/core/MandatorList.h"
#include "tests/qsa/base/RaisedError.h"
#include "tests/qsa/core/RkQsaProductHostSupport.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using qsatest::Raised;

using rkqsatest::ProbeQsa;
using rkqsatest::ProductHost;

// One product name and the three parts it must split into.
struct SplitCase {
  const char16_t* text;
  const char16_t* productId;
  const char16_t* mandator;
  const char16_t* partner;
};

// A star starts the mandator and a hash sign the partner, in either order, and a part that comes
// twice is joined: "p*a#b*c" gives the mandator "a" plus "c", so "ac", and the partner "b".
// Separators with nothing behind them give empty parts.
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
    // The short way to the mandator must agree with the full split for every row, joined and empty
    // parts included.
    EXPECT_EQ(std::u16string(c.mandator), std::u16string(CRkQsa::GetMandatorFromProductName(c.text).GetString()));
  }
}

class RkQsaMandatorTest : public rkqsatest::AppFixture {
 protected:
  RkQsaMandatorTest() : m_object(new ProbeQsa(nullptr)) {}
  // A last count of 0 shows that the tests and the object's own work left no reference open.
  ~RkQsaMandatorTest() override { EXPECT_EQ(0u, m_object->Release()); }

  // The mandator as the user data's own operation answers it, through IRkUserData.
  CString UserDataMandator(IUnknown* callback) {
    IRkUserData* userData = nullptr;
    EXPECT_EQ(S_OK, m_object->QueryInterface(IID_IRkUserData, reinterpret_cast<void**>(&userData)));
    // Starts with a text no case expects, so an empty result proves that the call wrote it.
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
  // The host begins without references, so 0 means that the interface asked of it was released
  // again.
  EXPECT_EQ(0, m_host.refs.load());
}

TEST_F(RkQsaMandatorTest, NoMandatorWithoutOneInTheNameOrWithoutTheCallback) {
  // Three ways to no mandator: a product name without one, a host that does not offer the product
  // information, and no host. Each one gives an empty text.
  EXPECT_EQ(u"", std::u16string(UserDataMandator(&m_host).GetString()));
  m_host.productName = u"prod*brand";
  // The name now does have a mandator, so the empty answer must come from the missing interface.
  m_host.offersProduct = false;
  EXPECT_EQ(u"", std::u16string(UserDataMandator(&m_host).GetString()));
  EXPECT_EQ(u"", std::u16string(UserDataMandator(nullptr).GetString()));
  EXPECT_EQ(0, m_host.refs.load());
}

// A host that acts as the mandator the test names (none when empty).
class ImpersonatingHost : public IRkQsaCB_Impersonation {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // A null result pointer is refused before anything is written through it.
    if (object == nullptr) return E_NOINTERFACE;
    *object = iid == IID_IUnknown || iid == IID_IRkQsaCB_Impersonation ? this : nullptr;
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  // Only counts and never deletes, as the host is a member of the fixture and ends with it.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
  HRESULT STDMETHODCALLTYPE QSA_GetImpersonatedMandator(WCHAR* buffer) override {
    // The copy takes at most one character less than the buffer holds and writes no terminator,
    // which the next line adds. For "alpha" five characters are copied and the 0 goes to index 5;
    // a longer name is cut at the last element.
    mandator.copy(buffer, kMandatorTextChars - 1);
    buffer[std::min<size_t>(mandator.size(), kMandatorTextChars - 1)] = 0;
    // Without a name the call fails, though the buffer holds a terminated empty text by then.
    return mandator.empty() ? E_FAIL : S_OK;
  }
  HRESULT STDMETHODCALLTYPE QSA_SetMandatorList(const _TMandatorInfo*, DWORD) override { return E_NOTIMPL; }

  std::u16string mandator;
  std::atomic<LONG> refs{0};
};

std::u16string Text(const CString& text) { return std::u16string(text.GetString()); }

// Each product's start registers its mandator's address and name, as a normal start of the album pages does.
TEST_F(RkQsaMandatorTest, StartsOfSeveralProductsAreListedWithTheirNames) {
  struct Product {
    const char16_t* productName;
    const char16_t* url;
    const char16_t* name;
  };
  // The first product has no mandator, the second also has a partner, and the third has another
  // product part. Neither the product part nor the partner may show in the listing.
  const Product products[] = {{u"prod", u"https://album.example/orvek", u"ORVEK Album"},
                              {u"prod*alpha#shop", u"https://album.example/alpha", u"Alpha Album"},
                              {u"other*beta", u"https://album.example/beta", u"Beta Album"}};
  for (const Product& product : products) {
    m_host.productName = product.productName;
    // The mandator takes the whole way from the host's product name through the user data to the
    // registry record.
    const CString mandator = UserDataMandator(&m_host);
    ASSERT_EQ(S_OK, Raised([&] { m_object->RegisterMandator(mandator, product.url, product.name, true); }));
  }
  std::vector<_TMandatorInfo> list;
  m_object->GetRegisteredMandatorList(list);
  // Sorting by mandator keeps the comparison free of the order in which the records are listed.
  std::map<std::u16string, std::u16string> names;
  for (const _TMandatorInfo& info : list) {
    EXPECT_EQ(1028u, info.cbSize);
    names[info.mandator] = info.name;
  }
  // The product without a mandator is listed as "orvek", so an empty name is stored under that
  // key.
  const std::map<std::u16string, std::u16string> expected = {
      {u"orvek", u"ORVEK Album"}, {u"alpha", u"Alpha Album"}, {u"beta", u"Beta Album"}};
  EXPECT_EQ(expected, names);
  EXPECT_EQ(u"https://album.example/alpha", Text(m_object->GetRegisteredMandatorUrl(u"alpha")));
  // Null and the empty text both lead to the "orvek" record, as they do when registering.
  EXPECT_EQ(u"https://album.example/orvek", Text(m_object->GetRegisteredMandatorUrl(nullptr)));
  EXPECT_EQ(u"ORVEK Album", Text(m_object->GetRegisteredMandatorName(u"")));
}

TEST_F(RkQsaMandatorTest, RegisteringWithoutForceKeepsWhatIsThere) {
  m_object->RegisterMandator(u"alpha", u"https://old.example/", u"Old", true);
  // The last argument is the force: with false an existing address and name both stay, with true
  // both are replaced.
  m_object->RegisterMandator(u"alpha", u"https://new.example/", u"New", false);
  EXPECT_EQ(u"https://old.example/", Text(m_object->GetRegisteredMandatorUrl(u"alpha")));
  EXPECT_EQ(u"Old", Text(m_object->GetRegisteredMandatorName(u"alpha")));
  m_object->RegisterMandator(u"alpha", u"https://new.example/", u"New", true);
  EXPECT_EQ(u"https://new.example/", Text(m_object->GetRegisteredMandatorUrl(u"alpha")));
  EXPECT_EQ(u"New", Text(m_object->GetRegisteredMandatorName(u"alpha")));
}

TEST_F(RkQsaMandatorTest, MissingValuesRaiseAndTheListingSkipsThem) {
  std::vector<_TMandatorInfo> list;
  m_object->GetRegisteredMandatorList(list);
  EXPECT_TRUE(list.empty());
  // A name that is not registered raises instead of giving an empty text.
  EXPECT_EQ(E_FAIL, Raised([&] { m_object->GetRegisteredMandatorName(u"alpha"); }));
  // Writes only the address, past the usual registration, which leaves a half-filled record for
  // "alpha".
  CMandatorList::RegisterString(u"orvekqsa_v2", u"alpha", u"url", u"https://album.example/alpha", true);
  EXPECT_EQ(E_FAIL, Raised([&] { m_object->GetRegisteredMandatorName(u"alpha"); }));
  m_object->RegisterMandator(u"beta", u"https://album.example/beta", u"Beta Album", true);
  m_object->GetRegisteredMandatorList(list);
  // Two mandators have a key by now, but "alpha" lacks its name and is left out without raising.
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(u"beta", std::u16string(list[0].mandator));
}

TEST_F(RkQsaMandatorTest, MandatorThatWouldNameAnotherKeyIsRefused) {
  m_object->RegisterMandator(u"alpha", u"https://album.example/alpha", u"Alpha Album", true);
  // A backslash separates registry keys, so such a mandator would reach a key below or outside its
  // own. Both writing and reading refuse it before they get there.
  for (const char16_t* mandator : {u"alpha\\evil", u"\\", u"..\\..\\other"}) {
    SCOPED_TRACE(std::u16string(mandator).size());
    EXPECT_EQ(E_INVALIDARG, Raised([&] { m_object->RegisterMandator(mandator, u"https://x.example/", u"X", true); }));
    EXPECT_EQ(E_INVALIDARG, Raised([&] { m_object->GetRegisteredMandatorName(mandator); }));
  }
  EXPECT_EQ(u"Alpha Album", Text(m_object->GetRegisteredMandatorName(u"alpha")));
  CStringArray mandators;
  // Only "alpha" may be listed, which shows that the refused calls created no key beside it.
  CMandatorList::GetRegisteredMandators(u"orvekqsa_v2", mandators);
  ASSERT_EQ(1, mandators.GetSize());
  EXPECT_EQ(u"alpha", Text(mandators[0]));
  // Had "alpha\evil" been accepted, it would show here as a key below "alpha". The array still
  // holds one entry from the call before, so the call must also empty it.
  CMandatorList::GetRegisteredMandators(u"orvekqsa_v2\\alpha", mandators);
  EXPECT_EQ(0, mandators.GetSize());
}

// The registry takes no key name this long, so the write fails as it does without the right to write.
TEST_F(RkQsaMandatorTest, RegistryThatRefusesTheWriteRaisesTheRegistrationMessage) {
  // 300 characters exceed the registry's limit of 255 for a key name.
  const CString mandator(std::u16string(300, u'm').c_str());
  CString message;
  // Caught by hand because the message is needed as well as the result.
  try {
    m_object->RegisterMandator(mandator, u"https://album.example/", u"Name", true);
    ADD_FAILURE() << "no error raised";
  } catch (CRkQsaException* error) {
    // The exception comes as a pointer that the catcher must delete, so the result and the message
    // are read before that.
    EXPECT_EQ(E_FAIL, error->m_hr);
    message = error->m_strMessage;
    error->Delete();
  }
  // Find gives the position, so 0 means that the message begins with this text; what follows it is
  // left open.
  EXPECT_EQ(0, message.Find(u"Die Online-Komponente konnte nicht im System registriert werden"));
  // The failed registration must not leave a record that the listing would show.
  std::vector<_TMandatorInfo> list;
  m_object->GetRegisteredMandatorList(list);
  EXPECT_TRUE(list.empty());
}

class RkQsaImpersonationTest : public RkQsaMandatorTest {
 protected:
  RkQsaImpersonationTest() {
    // Setting the pointer directly takes no reference, so one is taken here by hand on the
    // object's behalf.
    m_impersonating.AddRef();
    m_object->m_pCallback = &m_impersonating;
    m_object->RegisterMandator(u"alpha", u"https://album.example/alpha", u"Alpha Album", true);
  }
  ~RkQsaImpersonationTest() override {
    // The base fixture releases the object only after this class's members are gone. The pointer
    // must be cleared here, or the object would be left with the address of a host that no longer
    // exists.
    m_object->m_pCallback = nullptr;
    m_impersonating.Release();
    EXPECT_EQ(0, m_impersonating.refs.load());
  }
  CString VisibleName(bool fromMandator) {
    CString name;
    m_object->GetUserVisibleName(name, fromMandator);
    return name;
  }

  ImpersonatingHost m_impersonating;
};

TEST_F(RkQsaImpersonationTest, ImpersonatedMandatorGivesItsRegisteredName) {
  m_impersonating.mandator = u"alpha";
  CString mandator;
  m_object->GetImpersonatedMandator(mandator);
  EXPECT_EQ(u"alpha", Text(mandator));
  EXPECT_EQ(u"Alpha Album", Text(VisibleName(true)));
  // The mandator is still impersonated; the flag alone decides whether its name is used.
  EXPECT_EQ(u"ORVEK Online Album", Text(VisibleName(false)));
  // Only the fixture's own reference is left, so each question to the host released the interface
  // it got.
  EXPECT_EQ(1, m_impersonating.refs.load());
}

TEST_F(RkQsaImpersonationTest, UnregisteredMandatorRaisesOnlyWhenAskedForIt) {
  // No record exists for this mandator; only "alpha" was registered by the fixture.
  m_impersonating.mandator = u"gamma";
  EXPECT_EQ(E_FAIL, Raised([&] { VisibleName(true); }));
  ASSERT_TRUE(m_app.WriteProfileString(u"qsa", u"uservisname", u"Set Name"));
  // The name comes from the settings and the mandator's missing record does not matter, although
  // the host still names it.
  EXPECT_EQ(u"Set Name", Text(VisibleName(false)));
}

TEST_F(RkQsaImpersonationTest, HostThatNamesNoMandatorLeavesTheSettingsName) {
  CString mandator = u"unset";
  // The host fails this call because its mandator is empty. The failure is not raised; the text is
  // emptied instead.
  m_object->GetImpersonatedMandator(mandator);
  EXPECT_EQ(u"", Text(mandator));
  // Even when the mandator's name is asked for, the lack of one leads back to the settings' name
  // rather than to an error.
  EXPECT_EQ(u"ORVEK Online Album", Text(VisibleName(true)));
}

}  // namespace
