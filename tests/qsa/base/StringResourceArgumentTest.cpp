#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxResource.h"
#include "platform/system/Resources.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/base/UrlHelpers.h"

namespace {

constexpr UINT kTextId = 1234;

// A string table of its own made the current resource module, holding kTextId.
class StringResourceArgumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string text = u"a, b ,\u00E4 c";
    m_block.assign(16, 0);
    m_block[kTextId % 16] = static_cast<WCHAR>(text.size());
    m_block.insert(m_block.begin() + kTextId % 16 + 1, text.begin(), text.end());
    m_entry.type = platform::ResourceId{nullptr, 6};
    m_entry.name = platform::ResourceId{nullptr, static_cast<WORD>(kTextId / 16 + 1)};
    m_entry.language = 0;
    m_entry.data = m_block.data();
    m_entry.size = static_cast<DWORD>(m_block.size() * sizeof(WCHAR));
    platform::RegisterResourceTable(Module(), &m_entry, 1);
    m_previous = AfxGetResourceHandle();
    AfxSetResourceHandle(Module());
  }
  void TearDown() override {
    AfxSetResourceHandle(m_previous);
    platform::UnregisterResourceTable(Module());
  }
  static HMODULE Module() { return reinterpret_cast<HMODULE>(&s_moduleTag); }

 private:
  static inline int s_moduleTag = 0;
  std::vector<WCHAR> m_block;
  platform::ResourceEntry m_entry{};
  HINSTANCE m_previous = nullptr;
};

TEST_F(StringResourceArgumentTest, TextArgumentsMayBeStringIds) {
  CStringArray tokens;
  SplitString(tokens, MAKEINTRESOURCEW(kTextId), TRUE, u",");
  ASSERT_EQ(tokens.GetSize(), 3);
  EXPECT_EQ(std::u16string(tokens.GetAt(1).GetString()), u"b");
  EXPECT_EQ(std::u16string(EscapeUrl(MAKEINTRESOURCEW(kTextId)).GetString()), u"a%2C%20b%20%2C%C3%A4%20c");
  CAnsiBuffer ansi;
  ansi.Assign(MAKEINTRESOURCEW(kTextId));
  EXPECT_EQ(std::string(ansi.Get()), "a, b ,\xE4 c");
  EXPECT_EQ(std::u16string(AppendUrlParameter(MAKEINTRESOURCEW(kTextId), CString(u"x"), CString(u"1"), FALSE)),
            u"a, b ,\u00E4 c?x=1");
}

}  // namespace
