// The component's own pages (resources/pages, as its file manifest names them) in the browser: the start page
// and an error page from a module's resources, the error page filled in and written back as the album page dialog
// does, what it refers to, and its close button, whose address the page host turns into the closing page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "platform/browser/PageAddress.h"
#include "platform/browser/PageDriver.h"
#include "platform/browser/ResourcePage.h"
#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/WideString.h"

namespace {

using browsertest::RecordingHandler;
using browsertest::RecordingSink;
using platform::browser::PageDriver;
using platform::browser::WebBrowserControl;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as they are in the file. A file that can't be opened gives an
  // empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// does not loop: a by aa turns aba into aabaa. The searched text must not be empty, as it would be
// found again without end.
std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ComponentPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = std::string(ORVEK_SOURCE_DIR) + "/resources/";
    std::istringstream manifest(ReadFile(folder + "files.manifest"));
    for (std::string kind, name, path; manifest >> kind;) {
      if (kind != "html") {
        // Skips the rest of the line; the text read into path is not used.
        std::getline(manifest, path);
        continue;
      }
      manifest >> name >> path;
      names_.push_back(Utf8ToUtf16(name));
      files_.push_back(ReadFile(folder + path));
    }
    // Catches a manifest that is absent or wrongly read, which would otherwise show up as pages
    // that fail to load.
    ASSERT_GE(names_.size(), 9u);
    // The entries point into the strings of names_ and files_, so they are made after both vectors
    // are full; growing a vector may move its strings and leave such pointers dangling.
    for (size_t i = 0; i < names_.size(); ++i) {
      entries_.push_back({{nullptr, 23}, {names_[i].c_str(), 0}, 0x0407, files_[i].data(),
                          static_cast<DWORD>(files_[i].size())});
    }
    platform::RegisterResourceTable(platform::ComponentModule(), entries_.data(), entries_.size());
    module_ = platform::MapToWindows(std::filesystem::read_symlink("/proc/self/exe").string());
    sink_.Attach(new RecordingSink);
    handler_.Attach(new RecordingHandler);
    RECT rect{0, 0, 590, 390};
    ASSERT_EQ(WebBrowserControl::Create(parent_.Handle(), &rect, u"browser", 0, 12201, sink_, &control_), S_OK);
  }
  void TearDown() override {
    // The window goes first, while the page resources are still registered.
    DestroyWindow(control_->GetHwnd());
    platform::UnregisterResourceTable(platform::ComponentModule());
  }

  std::u16string Page(const std::u16string& name) { return u"res://" + module_ + u"/" + name; }
  // A failed ASSERT in here leaves Show, not the test that called it.
  void Show(const std::u16string& name) {
    const size_t before = sink_->Count("DocumentComplete");
    CComBSTR address(Page(name));
    ASSERT_EQ(control_->Navigate(address, nullptr, nullptr, nullptr, nullptr), S_OK);
    if (before == 0) {
      // The handler needs a document, so it follows Navigate, but it precedes the pumping so that
      // it is in place while the page loads.
      ASSERT_EQ(browsertest::InstallHandler(control_, handler_), S_OK);
    }
    // Waits for one more completion than before, as earlier pages stay in the count.
    ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", before + 1));
    ASSERT_EQ(sink_->Count("NavigateError"), 0u);
  }
  CComPtr<IHTMLElement> Body() {
    CComPtr<IHTMLElement> body;
    control_->Document()->get_body(&body);
    return body;
  }
  std::u16string BodyText() {
    CComBSTR text;
    Body()->get_innerText(&text);
    return std::u16string(BstrView(text));
  }

  // These two vectors own the names and bytes that entries_ points to and must not change while
  // the table is registered.
  std::vector<std::u16string> names_;
  std::vector<std::string> files_;
  std::vector<platform::ResourceEntry> entries_;
  std::u16string module_;
  browsertest::ParentWindow parent_;
  CComPtr<RecordingSink> sink_;
  CComPtr<RecordingHandler> handler_;
  // Declared last and therefore released first, before the sink, the handler and the parent
  // window.
  CComPtr<WebBrowserControl> control_;
};

TEST_F(ComponentPagesTest, TheStartPageShowsItsGermanTextAndCarriesItsCommandBlock) {
  Show(u"start.htm");
  CComBSTR title;
  control_->Document()->get_title(&title);
  EXPECT_EQ(std::u16string(BstrView(title)), u"ORVEK Online Album");
  EXPECT_NE(BodyText().find(u"Bitte haben Sie einen Moment Geduld,"), std::u16string::npos);
  CComBSTR html;
  ASSERT_EQ(Body()->get_innerHTML(&html), S_OK);
  const std::u16string markup(BstrView(html));
  const size_t block = markup.find(u"<!-- ORVEK-QSAEMBED-V1#");
  ASSERT_NE(block, std::u16string::npos);
  // Searched from the block's start, so an end mark standing earlier would not count.
  EXPECT_NE(markup.find(u"#-->", block), std::u16string::npos);
  EXPECT_EQ(handler_->hostInfoCalls, 1);
}

TEST_F(ComponentPagesTest, AnErrorPageIsFilledWrittenBackAndClosesThroughTheHost) {
  Show(u"error_qsa_number.html");
  CComBSTR html;
  ASSERT_EQ(Body()->get_innerHTML(&html), S_OK);
  // The page's own addresses contain this placeholder; the picture and style checks below depend
  // on the module path filled in here.
  std::u16string filled = Replaced(std::u16string(BstrView(html)), u"%%qsa%dll%%", module_);
  filled = Replaced(Replaced(filled, u"%%qsa%1%%", u"80004005"), u"%%qsa%2%%", u"Unerwarteter Fehler");

  IHTMLDocument2* document = control_->Document();
  CComBSTR type(u"text/html");
  ASSERT_EQ(document->open(type, VARIANT{}, VARIANT{}, VARIANT{}, nullptr), S_OK);
  // The write method takes an array of VARIANTs, here with a single string.
  SAFEARRAY* texts = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT* items = nullptr;
  SafeArrayAccessData(texts, reinterpret_cast<void**>(&items));
  items[0].vt = VT_BSTR;
  // The array owns this string from now on, and SafeArrayDestroy frees it with the element.
  items[0].bstrVal = SysAllocString(filled.c_str());
  // An array still being accessed is locked and could not be destroyed.
  SafeArrayUnaccessData(texts);
  ASSERT_EQ(document->write(texts), S_OK);
  SafeArrayDestroy(texts);
  ASSERT_EQ(document->close(), S_OK);
  // The checks below expect the filled text and the old address to survive this refresh.
  ASSERT_EQ(control_->Refresh(), S_OK);
  browsertest::PumpUntilIdle(control_);

  EXPECT_EQ(control_->Document()->Url(), Page(u"error_qsa_number.html"));
  EXPECT_NE(BodyText().find(u"Fehler!"), std::u16string::npos);
  EXPECT_NE(BodyText().find(u"Unerwarteter Fehler"), std::u16string::npos);
  EXPECT_NE(BodyText().find(u"80004005"), std::u16string::npos);
  EXPECT_NE(BodyText().find(u"Bei der Ausführung"), std::u16string::npos);
  for (const char16_t* picture : {u"img[0]", u"img[1]"}) {
    const std::u16string address = control_->Document()->AttributeAround(picture, u"src");
    EXPECT_EQ(platform::browser::FetchResourcePage(address).navigationError, 0u) << Utf16ToUtf8(address);
  }
  const std::u16string style = control_->Document()->AttributeAround(u"link[0]", u"href");
  EXPECT_EQ(platform::browser::FetchResourcePage(style).contentType, u"text/css") << Utf16ToUtf8(style);

  // Set just before the close button is used, so until now the handler left addresses unchanged.
  handler_->rewriteFrom = u"orvek://close";
  handler_->rewriteTo = Page(u"do_close.html");
  ASSERT_EQ(PageDriver(control_).SubmitForm(u"form[0]"), S_OK);
  // The total of 2 is the first page plus the closing page; writing the page back is not expected
  // to add a completion.
  ASSERT_TRUE(browsertest::PumpUntil(*sink_, "DocumentComplete", 2));
  // The handler was asked once in the whole test, and submitting the form has put a question mark
  // after the address.
  EXPECT_EQ(handler_->addresses, std::vector<std::u16string>{u"orvek://close?"});
  EXPECT_EQ(control_->Document()->Url(), Page(u"do_close.html"));
  EXPECT_NE(BodyText().find(u"Das Fenster wird geschlossen..."), std::u16string::npos);
}

}  // namespace
