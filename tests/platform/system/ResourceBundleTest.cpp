// Resource bundles with entries named by text: a name is found as written, and a name that could never be found by
// its text (one that ends early, or reads as a number) makes the bundle refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/ResourceBundle.h"
#include "support/ResourceBundleWriter.h"

namespace {

using testsupport::PutLittleEndian;

// A bundle of one RT_HTML entry named by the text, the name's terminator and padding included.
std::vector<unsigned char> NamedBundle(const std::u16string& name) {
  std::string out = "ORVEKRSC";
  PutLittleEndian(out, 1, 4);
  PutLittleEndian(out, 23, 2);
  PutLittleEndian(out, static_cast<uint32_t>(name.size()), 2);
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 1, 2);
  const std::string body = "<p>x</p>";
  PutLittleEndian(out, static_cast<uint32_t>(body.size()), 4);
  for (char16_t unit : name) PutLittleEndian(out, unit, 2);
  PutLittleEndian(out, 0, 2);
  out.append((4 - out.size() % 4) % 4, '\0');
  out += body;
  out.append((4 - out.size() % 4) % 4, '\0');
  return std::vector<unsigned char>(out.begin(), out.end());
}

TEST(ResourceBundleTest, AnEntryNamedByTextKeepsItsName) {
  const auto bundle = platform::ParseResourceBundle(NamedBundle(u"START.HTM"));
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->entries.size(), 1u);
  EXPECT_EQ(std::u16string(bundle->entries[0].name.text), u"START.HTM");
  EXPECT_EQ(bundle->entries[0].size, 8u);
}

TEST(ResourceBundleTest, NamesThatCouldNeverBeFoundAreRefused) {
  for (const std::u16string& name : {std::u16string(u"#5"), std::u16string(u"A\0B", 3), std::u16string(u"\0AB", 3)}) {
    EXPECT_EQ(platform::ParseResourceBundle(NamedBundle(name)), nullptr) << name.size();
  }
}

}  // namespace
