// The application information qsa-host gives: its settings files in the component's path form, as many as the
// entries hold, nothing for the other infos, and a refusal when a name does not fit its entry.
#include "host/HostAppInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvekqsa/HostInfoRecords.h"

namespace {

constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x80070057u);

// Entries of the given size in bytes, over zeroed buffers.
class Entries {
 public:
  Entries(size_t count, size_t bytes) : m_buffers(count, std::u16string(bytes / sizeof(WCHAR), u'\0')) {
    for (std::u16string& buffer : m_buffers) m_entries.push_back({bytes, buffer.data()});
    for (TQsaAppInfoEntry& entry : m_entries) m_pointers.push_back(&entry);
  }
  TQsaAppInfoEntry** Get() { return m_pointers.data(); }
  std::u16string Text(size_t index) const { return m_buffers[index].c_str(); }

 private:
  std::vector<std::u16string> m_buffers;
  std::vector<TQsaAppInfoEntry> m_entries;
  std::vector<TQsaAppInfoEntry*> m_pointers;
};

TEST(HostAppInfoTest, SettingsFilesFillTheEntriesTheyFit) {
  qsahost::HostAppInfo info;
  info.SetSettingsFiles({"/data/qsa-host/qsa-host.ini", "/data/second.ini"});
  Entries one(1, 520);
  DWORD count = 1;
  ASSERT_EQ(info.QSA_GetAppInfo(kAppInfoIniFiles, one.Get(), &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(one.Text(0), u"Z:\\data\\qsa-host\\qsa-host.ini");
  Entries three(3, 520);
  count = 3;
  ASSERT_EQ(info.QSA_GetAppInfo(kAppInfoIniFiles, three.Get(), &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(three.Text(1), u"Z:\\data\\second.ini");
}

TEST(HostAppInfoTest, OtherInfosGetNoEntries) {
  qsahost::HostAppInfo info;
  info.SetSettingsFiles({"/data/qsa-host.ini"});
  for (DWORD id : {kAppInfoLanguageId, kAppInfoLanguageCode, DWORD{77}}) {
    Entries entries(1, 260);
    DWORD count = 1;
    EXPECT_EQ(info.QSA_GetAppInfo(id, entries.Get(), &count), 0) << id;
    EXPECT_EQ(count, 0u) << id;
    EXPECT_EQ(entries.Text(0), u"") << id;
  }
}

TEST(HostAppInfoTest, ANameTooLongForItsEntryIsRefused) {
  qsahost::HostAppInfo info;
  info.SetSettingsFiles({"/data/qsa-host.ini"});
  // "Z:\data\qsa-host.ini" is 20 characters; with its terminator it needs 42 bytes.
  Entries entries(1, 40);
  DWORD count = 1;
  EXPECT_EQ(info.QSA_GetAppInfo(kAppInfoIniFiles, entries.Get(), &count), kInvalidArgument);
  EXPECT_EQ(entries.Text(0), u"");
}

}  // namespace
