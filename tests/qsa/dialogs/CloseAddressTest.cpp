// The close-address matching of the web dialog's controllers, against the address split of Python's urllib.parse
// run as a real process: an entry matches an address on the same host whose lower-cased text contains the entry's
// path and query.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/types/WideString.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

struct AddressRow {
  const char16_t* url;
  const char16_t* list;
};

const AddressRow kAddresses[] = {
    {u"orvek://close", u"orvek://close"},
    {u"ORVEK://CLOSE", u"orvek://close"},
    {u"about:blank", u"orvek://close"},
    {u"http://Shop.Example.com/a/done/b?x=1", u"http://shop.example.com/done"},
    {u"http://shop.example.com/a/DONE", u"other://x\n  http://SHOP.example.com/done  "},
    {u"http://other.example.com/done", u"http://shop.example.com/done"},
    {u"http://shop.example.com/elsewhere", u"http://shop.example.com/done"},
    {u"http://shop.example.com/anything", u"http://shop.example.com"},
    {u"http://user:secret@shop.example.com:8080/x/done", u"https://shop.example.com/done"},
    {u"https://shop.example.com/pay?step=done", u"http://shop.example.com/?step=done"},
    {u"http://shop.example.com/pay?step=done", u"http://shop.example.com/pay?step=done"},
    {u"http://[::1]:9000/done", u"http://[::1]/done"},
    {u"http://127.0.0.1:5000/finished", u"http://127.0.0.1/finished\nhttp://localhost/x"},
    {u"http://localhost/x/y", u"http://127.0.0.1/finished\n\nhttp://localhost/x"},
    {u"mailto:someone@example.com", u"http://example.com/"},
    {u"", u"orvek://close"},
    {u"orvek://close", u""},
    {u"orvek://close/now", u"orvek://close/now"},
    {u"orvek://close", u"orvek://close/now"},
    {u"myapp://done/ok?x", u"myapp://done"},
    {u"http://shop.example.com/done#top", u"http://shop.example.com/done#top"},
    {u"http://shop.example.com/Done", u"http://shop.example.com/DONE"},
    {u"http://shop.example.com.evil.org/done", u"http://shop.example.com/done"},
    {u"http://evil.org/?next=http://shop.example.com/done", u"http://shop.example.com/done"},
};

// The same rule over urllib.parse: host = hostname, path = path (at least "/") with query and fragment as written.
constexpr char kMatcher[] = R"(
import json, sys
from urllib.parse import urlsplit
def parts(address):
    split = urlsplit(address)
    path = split.path or "/"
    if split.query:
        path += "?" + split.query
    if split.fragment:
        path += "#" + split.fragment
    return (split.hostname or ""), path
def matches(address, entries):
    address = address.lower()
    entries = [entry.strip().lower() for entry in entries.split("\n") if entry.strip()]
    if not address or not entries:
        return False
    host = parts(address)[0]
    return any(parts(entry)[0] == host and parts(entry)[1] in address for entry in entries)
rows = json.load(open(sys.argv[1]))
with open(sys.argv[2], "w") as out:
    for url, entries in rows:
        out.write("1\n" if matches(url, entries) else "0\n")
)";

std::string JsonText(const char16_t* text) {
  std::string quoted = "\"";
  for (char ch : Utf16ToUtf8(text)) {
    if (ch == '\n') {
      quoted += "\\n";
    } else {
      if (ch == '"' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
  }
  return quoted + "\"";
}

TEST(CloseAddressTest, MatchesAsUrllibSplitsTheAddresses) {
  testsupport::TempRoot root;
  const std::string rowsFile = root.Path() + "/rows.json";
  const std::string answersFile = root.Path() + "/answers.txt";
  {
    std::ofstream rows(rowsFile);
    rows << "[";
    for (size_t i = 0; i < std::size(kAddresses); ++i) {
      rows << (i == 0 ? "" : ",") << "[" << JsonText(kAddresses[i].url) << "," << JsonText(kAddresses[i].list) << "]";
    }
    rows << "]";
  }
  ASSERT_EQ(testsupport::RunChild({"python3", "-c", kMatcher, rowsFile, answersFile}), 0);
  std::ifstream answers(answersFile);
  std::vector<BOOL> expected;
  for (std::string line; std::getline(answers, line);) expected.push_back(line == "1");
  ASSERT_EQ(expected.size(), std::size(kAddresses));
  size_t matched = 0;
  for (size_t i = 0; i < std::size(kAddresses); ++i) {
    EXPECT_EQ(IsUrlInList(kAddresses[i].url, kAddresses[i].list), expected[i])
        << Utf16ToUtf8(kAddresses[i].url) << " in " << Utf16ToUtf8(kAddresses[i].list);
    matched += expected[i] ? 1 : 0;
  }
  // The table holds both answers.
  EXPECT_GT(matched, 5u);
  EXPECT_LT(matched, std::size(kAddresses) - 5);
}

TEST(CloseAddressTest, AnAddressOfAnotherSchemeIsSplitAtItsSlashes) {
  EXPECT_EQ(std::u16string(GetUrlHost(u"orvek://Close/now?x").GetString()), u"close");
  EXPECT_EQ(std::u16string(GetUrlPath(u"orvek://close/now?x").GetString()), u"/now?x");
  EXPECT_EQ(std::u16string(GetUrlHost(u"about:blank").GetString()), u"");
  EXPECT_EQ(std::u16string(GetUrlHost(u"http://user:pw@Shop.Example.com:81/a").GetString()), u"shop.example.com");
  EXPECT_EQ(std::u16string(GetUrlPath(u"http://shop.example.com/a/b?c=d").GetString()), u"/a/b?c=d");
}

}  // namespace
