// The central object's lines in the log: its construction and destruction with the count of live objects, and each
// change of its reference count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qsa/base/DataFolders.h"
#include "qsa/base/SettingsTestSupport.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using settingstest::TakeRingLines;
using settingstest::Text;
using settingstest::TextsAtLevel;

// Builds the expected line with the same kind of format string as the log, so that the object's
// address and the counts are spelled alike in both.
template <class... A>
std::u16string Formatted(LPCWSTR format, const A&... args) {
  CString text;
  text.Format(format, args...);
  return Text(text);
}

// Compares whole texts, so a line with a wrong count or further words does not pass.
bool Has(const std::vector<std::u16string>& texts, const std::u16string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(RkQsaLoggingTest, LifeAndReferencesOfTheObjectAreLogged) {
  testsupport::TempRoot root;
  // The level is raised before the application object starts, so that the LOG_DEBUG3 lines, which
  // carry the reference counts, reach the ring buffer.
  settingstest::WriteIniFileAt(GetProductDataFolder(u"", FALSE, FALSE) + u"orvekqsa.cfg",
                               "[orvekqsa-overrides]\nlogging*ringbufloglevel=9\n");
  COrvekQsaApp app;
  ASSERT_TRUE(app.InitInstance());
  TakeRingLines(app);
  // Other objects may be alive in the process, so the expected counts are relative: one more after
  // construction and this value again after destruction.
  const LONG instances = CRkQsa::GetInstanceCount();
  CRkQsa2* created = new CRkQsa2(nullptr);
  // Keeps the address for the expected texts. After the last Release it is only printed, never
  // followed.
  const void* object = created;
  // The count goes from 1 to 2 and back to 1; both log lines state the value after the change.
  created->AddRef();
  created->Release();
  const std::vector<std::u16string> lifeLines = TakeRingLines(app);
  // The last reference: the lines taken next must show the count 0 and then the destructor's two
  // lines.
  created->Release();
  const std::vector<std::u16string> endLines = TakeRingLines(app);

  // The level names are padded to one width. The two spaces here keep LOG_DEBUG from matching
  // LOG_DEBUG3.
  EXPECT_TRUE(Has(TextsAtLevel(lifeLines, u"LOG_DEBUG  "),
                  Formatted(u"CRkQsa::CRkQsa(this=0x%08lx): currently open instances=%ld", object, instances + 1)));
  const std::vector<std::u16string> references = TextsAtLevel(lifeLines, u"LOG_DEBUG3 ");
  EXPECT_TRUE(Has(references, Formatted(u"CRkQsa::AddRef(this=0x%08lx): currently open references=%ld", object, 2)));
  EXPECT_TRUE(Has(references, Formatted(u"CRkQsa::Release(this=0x%08lx): currently open references=%ld", object, 1)));
  EXPECT_TRUE(Has(TextsAtLevel(endLines, u"LOG_DEBUG3 "),
                  Formatted(u"CRkQsa::Release(this=0x%08lx): currently open references=%ld", object, 0)));
  const std::vector<std::u16string> end = TextsAtLevel(endLines, u"LOG_DEBUG  ");
  EXPECT_TRUE(Has(end, Formatted(u"CRkQsa::~CRkQsa(this=0x%08lx)", object)));
  EXPECT_TRUE(Has(end, Formatted(u"CRkQsa::~CRkQsa(this=0x%08lx): currently open instances=%ld", object, instances)));
}

}  // namespace
