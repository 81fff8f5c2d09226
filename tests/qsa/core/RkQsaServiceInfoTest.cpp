// The central object's service records with their names, states and file types, the display names, and the
// podcast languages of the language table with their buffer rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qsa/base/LanguageTable.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using rkqsatest::ProbeQsa;

// Checks the tables that the central object hands out: service records, display names and
// languages. Records come back as pointers that the tests neither copy nor free, while names are
// written into buffers of the caller. The records are packed, so their fields are copied into
// locals before they are compared. Language rows are looked up by English name first and then
// passed to the getters by index, which keeps the tests independent of the table's order.
constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0xE1350000u);

// The text of a packed record's 256-character field, which may lie at an odd address.
std::u16string FieldText(const void* field) {
  char16_t text[256];
  // A byte copy works at any address, where reading through a char16_t pointer would need an even
  // one. The length search relies on a terminating zero within the 256 characters.
  std::memcpy(text, field, sizeof text);
  return std::u16string(text, std::char_traits<char16_t>::length(text));
}

// Adds access to m_Action, so that a test can choose the record in use without starting a run.
class ProbeServices : public ProbeQsa {
 public:
  ProbeServices() : ProbeQsa(nullptr) {}
  using CRkQsa::m_Action;
};

class RkQsaServiceInfoTest : public rkqsatest::AppFixture {
 protected:
  RkQsaServiceInfoTest() : m_object(new ProbeServices) {}
  // The fixture holds the last reference; a count above 0 would mean that a getter kept one.
  ~RkQsaServiceInfoTest() override { EXPECT_EQ(0u, m_object->Release()); }

  // A failed lookup is reported and null is returned, so the caller's comparison fails as well
  // instead of using a wrong record.
  IRkQsaServiceInfo::_TServiceInfo* Record(DWORD id) {
    IRkQsaServiceInfo::_TServiceInfo* record = nullptr;
    EXPECT_EQ(S_OK, m_object->GetServiceById(id, &record));
    return record;
  }

  // The row of the language table with that English name.
  static DWORD RowOf(const char16_t* name) {
    // If no row matches, the failure is recorded and row 0 is returned, so the test runs on but
    // cannot pass.
    for (DWORD i = 0; i < kLanguageCount; ++i) {
      if (std::u16string(GetLanguageNameByIndex(i).GetString()) == name) return i;
    }
    ADD_FAILURE() << "no such row";
    return 0;
  }

  ProbeServices* m_object;
};

// The id also serves as the index, because the records stand in the order of their ids.
struct RecordCase {
  DWORD id;
  bool enabled;
  const char16_t* name;
  std::vector<DWORD> fileTypes;
};

TEST_F(RkQsaServiceInfoTest, SixRecordsWithNamesStatesAndFileTypes) {
  // Only record 1 is disabled. The album's list runs from 1 to 11 without 3, and the last four
  // records take no file types.
  const RecordCase cases[] = {
      {0, true, u"ORVEK Online Album", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
      {1, false, u"ORVEK Online Druck Service", {1}},
      {2, true, u"Show ORVEK Online Services", {}},
      {3, true, u"ORVEK Online Services Update", {}},
      {4, true, u"Zolanet Quimbrel Downloader", {}},
      {5, true, u"Execute Setupdialog", {}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.id);
    IRkQsaServiceInfo::_TServiceInfo* byIndex = nullptr;
    ASSERT_EQ(S_OK, m_object->GetServiceByIndex(c.id, &byIndex));
    // Both lookups must give the same address, not just equal contents.
    ASSERT_EQ(byIndex, Record(c.id));
    // The comparison macros bind references, which a packed field at an unaligned address does not
    // allow, hence the locals. The size 781 is odd, so the record has no padding at its end.
    const DWORD size = byIndex->m_cbSize;
    const DWORD count = byIndex->m_FileTypeCount;
    EXPECT_EQ(781u, size);
    EXPECT_EQ(c.enabled, byIndex->m_Enabled != 0);
    EXPECT_EQ(std::u16string(c.name), FieldText(byIndex->m_DisplayName));
    // Must hold before the loop, which indexes the expected list with the record's own count.
    ASSERT_EQ(c.fileTypes.size(), count);
    for (DWORD i = 0; i < count; ++i) {
      const DWORD fileType = byIndex->m_FileTypes[i];
      EXPECT_EQ(c.fileTypes[i], fileType);
    }
  }
}

TEST_F(RkQsaServiceInfoTest, FileTypesAreAcceptedByTheRecordOfTheRunAction) {
  struct Case {
    DWORD action;
    DWORD fileType;
    bool accepted;
  };
  // Action 0 takes 2 and 11 but not 3, as in its record. Action 2 has a record with an empty list
  // and action 9 has no record at all; both refuse every type tried here.
  for (const Case& c : {Case{0, 2, true}, Case{0, 3, false}, Case{0, 11, true}, Case{1, 1, true},
                        Case{1, 2, false}, Case{2, 1, false}, Case{9, 1, false}}) {
    m_object->m_Action = c.action;
    EXPECT_EQ(c.accepted, m_object->IsFileTypeAccepted(c.fileType)) << c.action << "/" << c.fileType;
  }
}

TEST_F(RkQsaServiceInfoTest, DisplayInfoNamesTheAlbumAndThePrintWindow) {
  TServiceDisplayInfo info;
  // With the pattern in place, the strings below end correctly only if the call writes their
  // terminating zeros.
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(S_OK, m_object->GetServiceDisplayInfo(&info));
  const DWORD size = info.m_cbSize;
  // Four bytes for the size and two names of 256 two-byte characters: 4 + 512 + 512 = 1028.
  EXPECT_EQ(1028u, size);
  EXPECT_EQ(u"ORVEK Online Album", std::u16string(info.m_UserVisibleName));
  EXPECT_EQ(u"ORVEK Online Druck Service", std::u16string(info.m_PrintWindowTitle));
  EXPECT_EQ(E_INVALIDARG, m_object->GetServiceDisplayInfo(nullptr));
}

TEST_F(RkQsaServiceInfoTest, DisplayInfoTakesTheSettingsAndCutsLongNames) {
  // The name is longer than its 256-character field, so 255 characters and the terminating zero
  // remain.
  const std::u16string longName(300, u'n');
  ASSERT_TRUE(m_app.WriteProfileString(u"qsa", u"uservisname", CString(longName.c_str())));
  ASSERT_TRUE(m_app.WriteProfileString(u"vkd", u"activatehotfixwintitle", u"Print it"));
  TServiceDisplayInfo info;
  ASSERT_EQ(S_OK, m_object->GetServiceDisplayInfo(&info));
  EXPECT_EQ(longName.substr(0, 255), std::u16string(info.m_UserVisibleName));
  EXPECT_EQ(u"Print it", std::u16string(info.m_PrintWindowTitle));
}

TEST_F(RkQsaServiceInfoTest, LanguageNamesFollowTheBufferRules) {
  const DWORD german = RowOf(u"German-Germany");
  WCHAR buffer[32] = {};
  // The name has 14 characters and the size counts the terminating zero, so 15 is the smallest
  // size that fits and 14 is already too small. With 3, the two characters "Ge" and the zero are
  // still written.
  EXPECT_EQ(S_OK, m_object->GetLanguageName(german, buffer, 15));
  EXPECT_EQ(u"German-Germany", std::u16string(buffer));
  EXPECT_EQ(kBufferTooSmall, m_object->GetLanguageName(german, buffer, 3));
  EXPECT_EQ(u"Ge", std::u16string(buffer));
  EXPECT_EQ(kBufferTooSmall, m_object->GetLanguageName(german, buffer, 14));
  EXPECT_EQ(E_FAIL, m_object->GetLanguageName(german, nullptr, 32));
  // The count is the first index past the table's end.
  EXPECT_EQ(E_FAIL, m_object->GetLanguageName(kLanguageCount, buffer, 32));
}

TEST_F(RkQsaServiceInfoTest, LanguageLcidAndUpperCaseCode) {
  struct Case {
    const char16_t* name;
    DWORD lcid;
    const char16_t* code;
  };
  // A locale id holds the sublanguage above bit 10 and the language below it: for Austria 3 *
  // 0x400 + 0x07 = 0x0C07.
  for (const Case& c : {Case{u"German-Austria", 0x0C07, u"DE"}, Case{u"Gaelic-Scotland", 0x043C, u"GD"},
                        Case{u"English-Canada", 0x1009, u"EN"}}) {
    SCOPED_TRACE(std::u16string(c.name).size());
    const DWORD row = RowOf(c.name);
    DWORD lcid = 0;
    EXPECT_EQ(S_OK, m_object->GetLanguageLcid(row, &lcid));
    EXPECT_EQ(c.lcid, lcid);
    WCHAR buffer[8] = {};
    EXPECT_EQ(S_OK, m_object->GetLanguageCode(row, buffer, 8));
    EXPECT_EQ(std::u16string(c.code), std::u16string(buffer));
    // Two characters leave room for one letter and the zero, so "DE" is cut to "D" and reported as
    // too small.
    EXPECT_EQ(kBufferTooSmall, m_object->GetLanguageCode(row, buffer, 2));
    EXPECT_EQ(std::u16string(c.code).substr(0, 1), std::u16string(buffer));
  }
  // Starts at a value other than 0 to show that the failed call still clears the output.
  DWORD lcid = 7;
  EXPECT_EQ(E_FAIL, m_object->GetLanguageLcid(kLanguageCount, &lcid));
  EXPECT_EQ(0u, lcid);
  WCHAR buffer[8] = {u'x'};
  EXPECT_EQ(E_FAIL, m_object->GetLanguageCode(kLanguageCount, buffer, 8));
  EXPECT_EQ(E_INVALIDARG, m_object->GetLanguageLcid(0, nullptr));
}

}  // namespace
