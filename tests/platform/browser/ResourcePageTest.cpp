// Pages from a module's resources through the control: res: addresses with the module's path raw or escaped, the
// type-number form, names without regard to case, what a page refers to by a relative name, and a missing name
// failing as a navigation error with an error page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "platform/browser/PageAddress.h"
#include "platform/browser/PageDriver.h"
#include "platform/browser/ResourcePage.h"
#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "support/ResourceBundleWriter.h"
#include "support/TempRoot.h"

namespace {

using browsertest::RecordingSink;
using platform::browser::PageDriver;
using platform::browser::WebBrowserControl;

// The references differ in case from the registered names: retail.css against RETAIL.CSS,
// attention.gif against ATTENTION.GIF, SECOND.HTM against second.htm. Each is found only if names
// are compared without regard to case.
constexpr char kStart[] =
    "<html><head><title>Start</title><link rel=\"stylesheet\" id=\"style\" href=\"retail.css\"></head>"
    "<body><img id=\"picture\" src=\"attention.gif\"><a id=\"next\" href=\"SECOND.HTM\">on</a></body></html>";
constexpr char kSecond[] = "<html><head><title>Second</title></head><body><p id=\"here\">2</p></body></html>";
constexpr char kStyle[] = "body { color: red; }";
// The bytes contain zeros, so the length must come from sizeof: 11 with the terminator, 10
// without. Reading it as a C string would stop at the first zero, after 7 bytes.
constexpr char kPicture[] = "GIF89a\x01\x00\x01\x00";

// Makes a named entry of type 23. The style sheet and the picture are entered under this type as
// well, so the type says nothing about their content.
platform::ResourceEntry Html(const WCHAR* name, const char* bytes, size_t size) {
  return {{nullptr, 23}, {name, 0}, 0x0409, bytes, static_cast<DWORD>(size)};
}

// Every character but letters and digits as %XX, as an escaped module path comes.
std::u16string EscapeAll(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  // The text is escaped byte by byte in UTF-8, so one character can give several escapes. The
  // bytes must be unsigned, or c >> 4 would be negative above 0x7F and index outside kHex. A
  // backslash, 0x5C, becomes %5C.
  for (unsigned char c : Utf16ToUtf8(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char16_t>(c);
    } else {
      out += {u'%', kHex[c >> 4], kHex[c & 0xF]};
    }
  }
  return out;
}

// Fixture that registers four resources for the component module and shows them in a control.
// entries_ is a member so that the pointer given to the registration stays valid until TearDown
// takes the table out again.
class ResourcePageTest : public testing::Test {
 protected:
  void SetUp() override {
    entries_ = {Html(u"START.HTM", kStart, sizeof kStart - 1), Html(u"second.htm", kSecond, sizeof kSecond - 1),
                Html(u"RETAIL.CSS", kStyle, sizeof kStyle - 1), Html(u"ATTENTION.GIF", kPicture, sizeof kPicture - 1)};
    platform::RegisterResourceTable(platform::ComponentModule(), entries_.data(), entries_.size());
    // The addresses name the running test program: its own path, read from /proc and mapped to
    // Windows form, is the module part.
    program_ = platform::MapToWindows(std::filesystem::read_symlink("/proc/self/exe").string());
    sink_.Attach(new RecordingSink);
    RECT rect{0, 0, 300, 200};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 7, sink_, &control_), S_OK);
  }
  void TearDown() override {
    // The control is missing if SetUp failed before or in Create, yet TearDown still runs.
    if (control_) DestroyWindow(control_->GetHwnd());
    platform::UnregisterResourceTable(platform::ComponentModule());
  }

  // S_OK says no more than that the navigation was accepted; whether the page exists shows later
  // in the events.
  HRESULT Navigate(const std::u16string& url) {
    CComBSTR address(url);
    return control_->Navigate(address, nullptr, nullptr, nullptr, nullptr);
  }
  std::u16string Title() {
    CComBSTR title;
    control_->Document()->get_title(&title);
    return std::u16string(BstrView(title));
  }

  std::vector<platform::ResourceEntry> entries_;
  std::u16string program_;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<WebBrowserControl> control_;
};

struct PathForm {
  const char* name;
  bool escaped;
};

// Runs the same test with the module path raw and with it escaped.
class ResourcePagePathTest : public ResourcePageTest, public testing::WithParamInterface<PathForm> {};

TEST_P(ResourcePagePathTest, APageLoadsWithWhatItRefersToAndItsLinks) {
  const std::u16string base = u"res://" + (GetParam().escaped ? EscapeAll(program_) : program_);
  ASSERT_EQ(Navigate(base + u"/start.htm"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  EXPECT_EQ(sink_->Count("NavigateError"), 0u);
  EXPECT_EQ(Title(), u"Start");
  const std::u16string shown = control_->Document()->Url();
  // The address stays as it was asked for: the path is not unescaped, and start.htm does not take
  // the entry's upper case.
  EXPECT_EQ(shown, base + u"/start.htm");

  const struct {
    const char16_t* id;
    const char16_t* attribute;
    std::string bytes;
    const char16_t* type;
  } references[] = {{u"style", u"href", kStyle, u"text/css"},
                    {u"picture", u"src", std::string(kPicture, sizeof kPicture - 1), u"image/gif"}};
  // Follows each reference by hand: read the attribute, resolve it against the shown address,
  // fetch the result. For the style sheet, retail.css replaces start.htm after the module path.
  for (const auto& reference : references) {
    const std::u16string relative = control_->Document()->AttributeAround(reference.id, reference.attribute);
    const std::u16string address = platform::browser::ResolveAddress(shown, relative);
    const platform::browser::FetchedPage page = platform::browser::FetchResourcePage(address);
    EXPECT_EQ(page.navigationError, 0u) << Utf16ToUtf8(address);
    EXPECT_EQ(page.body, reference.bytes);
    // The content types differ although both entries have the same resource type.
    EXPECT_EQ(page.contentType, reference.type);
  }

  PageDriver driver(control_);
  ASSERT_EQ(driver.FollowLink(u"next"), S_OK);
  // Completions add up in the sink, so the linked page is the second one.
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  EXPECT_EQ(Title(), u"Second") << "the link's name matches the lower-case entry";
  EXPECT_TRUE(driver.Has(u"here"));
}

INSTANTIATE_TEST_SUITE_P(Paths, ResourcePagePathTest,
                         testing::Values(PathForm{"Raw", false}, PathForm{"Escaped", true}),
                         [](const testing::TestParamInfo<PathForm>& info) { return std::string(info.param.name); });

TEST_F(ResourcePageTest, AMissingNameIsANavigationErrorWithAnErrorPage) {
  const std::u16string address = u"res://" + program_ + u"/nothing.htm";
  ASSERT_EQ(Navigate(address), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete"));
  // A missing resource still ends in a completed page, with the error raised before
  // NavigateComplete2. No TitleChange comes.
  EXPECT_EQ(sink_->Names(), (std::vector<std::string>{"BeforeNavigate2", "NavigateError", "NavigateComplete2",
                                                      "DocumentComplete"}));
  EXPECT_EQ(sink_->Find("NavigateError")->status, static_cast<LONG>(INET_E_RESOURCE_NOT_FOUND));
  // The error page keeps the address that failed.
  EXPECT_EQ(control_->Document()->Url(), address);
  EXPECT_FALSE(control_->Document()->HasElement(u"next"));
}

TEST_F(ResourcePageTest, AModuleThatIsNoneIsANavigationError) {
  ASSERT_EQ(Navigate(u"res://C:\\no\\such.dll/start.htm"), S_OK);
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "NavigateError"));
  // A module that cannot be found gives the same status as a name missing from an existing module.
  EXPECT_EQ(sink_->Find("NavigateError")->status, static_cast<LONG>(INET_E_RESOURCE_NOT_FOUND));
}

// Needs no control: the fetch function is called directly on a bundle file written to the
// temporary C: drive.
TEST(ResourcePageBundleTest, NumberedResourcesOfABundleFileByTypeAndName) {
  testsupport::TempRoot root;
  std::filesystem::create_directories(root.DriveC());
  testsupport::WriteBytes(root.DriveC() + "/pages.res",
                          testsupport::BundleBytes({{23, 101, 0x0409, "<p id=\"html\">html</p>"},
                                                    {10, 7, 0x0409, "raw data"}}));
  // In an address %23 is an escaped #, so /%23101 asks for number 101, not for type 23. Without a
  // type part the lookup uses type 23: 101 is found there, while 7 is not, as it is stored under
  // type 10. The type can be written as 10 or as #10. The last row names type 23 itself and fails
  // in the same way as the row before it.
  const struct {
    const char16_t* url;
    DWORD error;
    const char* body;
  } cases[] = {
      {u"res://C:\\pages.res/%23101", 0, "<p id=\"html\">html</p>"},
      {u"res://C:%5Cpages.res/10/%237", 0, "raw data"},
      {u"res://C:\\pages.res/%2310/%237", 0, "raw data"},
      {u"res://C:\\pages.res/%237", static_cast<DWORD>(INET_E_RESOURCE_NOT_FOUND), ""},
      {u"res://C:\\pages.res/23/%237", static_cast<DWORD>(INET_E_RESOURCE_NOT_FOUND), ""},
  };
  for (const auto& row : cases) {
    const platform::browser::FetchedPage page = platform::browser::FetchResourcePage(row.url);
    EXPECT_EQ(page.navigationError, row.error) << Utf16ToUtf8(row.url);
    // A failed fetch leaves the body empty.
    EXPECT_EQ(page.body, row.body) << Utf16ToUtf8(row.url);
  }
}

}  // namespace
