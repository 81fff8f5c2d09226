#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/system/VersionRecord.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/VersionInfo.h"
#include "support/TempRoot.h"

namespace {

std::string Text(const CString& text) { return Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

// A file below a temporary drive C: whose record lies beside it.
class RecordFile {
 public:
  explicit RecordFile(const std::string& record) {
    const platform::LinuxPath file = platform::MapToLinux(u"C:\\tool.exe");
    std::ofstream(file.path) << "tool";
    if (!record.empty()) std::ofstream(file.path + ".version") << record;
  }
  CString Path() const { return CString(u"C:\\tool.exe"); }

 private:
  testsupport::TempRoot m_root;
};

// The component is linked into this test program, so the host program's record is the component's own.
TEST(VersionInfoTest, EmptyPathMeansTheHostProgram) {
  const CString host = GetHostExecutablePath();
  ASSERT_FALSE(host.IsEmpty());
  const CString name = GetProductName(CString());
  EXPECT_FALSE(name.IsEmpty());
  EXPECT_EQ(Text(name), Text(GetProductName(host)));
  EXPECT_EQ(Text(GetVersionInfoString(CString(), CString(u"CompanyName"))),
            Text(GetVersionInfoString(host, CString(u"CompanyName"))));
  EXPECT_NE(GetVersionInfoLanguage(CString()), 0);
  EXPECT_EQ(GetVersionInfoLanguage(CString()), GetVersionInfoLanguage(host));
  const std::string version = Text(GetProductVersion(CString()));
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version.find_first_of(" ,"), std::string::npos) << version;
  EXPECT_TRUE(GetVersionInfoString(CString(), CString()).IsEmpty());
  EXPECT_TRUE(GetVersionInfoString(CString(), CString(u"NoSuchValue")).IsEmpty());
}

TEST(VersionInfoTest, ProductVersionTexts) {
  const struct {
    const char* value;
    const char* expected;
  } rows[] = {{"1, 0, 0, 12", "1.0.0.12"}, {"2,9,36,798", "2.9.36.798"}, {"3.1 beta", "3.1beta"}, {"", ""}};
  for (const auto& row : rows) {
    const RecordFile file(std::string("ProductVersion=") + row.value);
    EXPECT_EQ(Text(GetProductVersion(file.Path())), row.expected) << row.value;
  }
}

TEST(VersionInfoTest, QueryLongerThanItsLimitIsNotAsked) {
  // "\StringFileInfo\xxxxxxxx\" has 25 characters, so a 102-character name makes the longest query asked.
  const std::string fits(102, 'n');
  const std::string tooLong(103, 'n');
  const RecordFile file(fits + "=short\n" + tooLong + "=long\n");
  EXPECT_EQ(Text(GetVersionInfoString(file.Path(), CString(Utf8ToUtf16(fits)))), "short");
  EXPECT_TRUE(GetVersionInfoString(file.Path(), CString(Utf8ToUtf16(tooLong))).IsEmpty());
}

TEST(VersionInfoTest, FileWithoutVersionInformation) {
  const RecordFile file("");
  EXPECT_TRUE(GetProductName(file.Path()).IsEmpty());
  EXPECT_TRUE(GetProductVersion(file.Path()).IsEmpty());
  EXPECT_EQ(GetVersionInfoLanguage(file.Path()), 0);
  EXPECT_TRUE(GetCountryCodeFromModule(file.Path()).IsEmpty());
  EXPECT_TRUE(GetProductName(CString(u"C:\\missing.dll")).IsEmpty());
}

struct CountryRow {
  const char* language;
  const char* code;
};

class CountryCodeTest : public ::testing::TestWithParam<CountryRow> {};

TEST_P(CountryCodeTest, FirstTranslationsLanguageGivesTheCode) {
  const RecordFile file(std::string("ProductName=x\nLanguage=") + GetParam().language + "\n");
  EXPECT_EQ(std::string(GetCountryCodeFromModule(file.Path())), GetParam().code) << GetParam().language;
}

INSTANTIATE_TEST_SUITE_P(Languages, CountryCodeTest,
                         ::testing::Values(CountryRow{"0x0407", "D"}, CountryRow{"0x0409", "US"},
                                           CountryRow{"0x0809", "UK"}, CountryRow{"0x040C", "F"},
                                           CountryRow{"0x0413", "NL"}, CountryRow{"0x0410", "I"},
                                           CountryRow{"0x0411", "JP"}, CountryRow{"0x0415", "PL"},
                                           CountryRow{"0x0C0A", "ES"}, CountryRow{"0x041D", "SKAN"},
                                           CountryRow{"0x0C07", ""}, CountryRow{"0x0807", ""}, CountryRow{"0x040A", ""},
                                           CountryRow{"0", ""}));

// The C library's module carries a version block of the test's making.
class ModuleRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = GetModuleHandleW(u"libc.so.6");
    ASSERT_NE(m_module, nullptr);
    m_path = GetModulePath(m_module);
    ASSERT_FALSE(m_path.IsEmpty());
  }
  void TearDown() override { platform::UnregisterResourceTable(m_module); }
  void Register(const std::vector<BYTE>& block) {
    m_block = block;
    m_entry =
        platform::ResourceEntry{{nullptr, 16}, {nullptr, 1}, 0, m_block.data(), static_cast<DWORD>(m_block.size())};
    platform::RegisterResourceTable(m_module, &m_entry, 1);
  }
  static std::vector<BYTE> BlockOf(const std::string& text) {
    platform::VersionRecord record;
    EXPECT_EQ(platform::ParseVersionRecord(text, &record), 0u);
    std::vector<BYTE> block;
    EXPECT_EQ(platform::BuildVersionBlock(record, &block), 0u);
    return block;
  }

  HMODULE m_module = nullptr;
  CString m_path;

 private:
  std::vector<BYTE> m_block;
  platform::ResourceEntry m_entry{};
};

TEST_F(ModuleRecordTest, ModulesOwnRecord) {
  Register(BlockOf("ProductName=Orvek Online Services\nCompanyName=Orvek\nProductVersion=4, 2, 0, 1\n"));
  EXPECT_EQ(Text(GetProductName(m_path)), "Orvek Online Services");
  EXPECT_EQ(Text(GetVersionInfoString(m_path, CString(u"CompanyName"))), "Orvek");
  EXPECT_EQ(Text(GetProductVersion(m_path)), "4.2.0.1");
  EXPECT_EQ(GetVersionInfoLanguage(m_path), 0x0409);
  EXPECT_EQ(std::string(GetCountryCodeFromModule(m_path)), "US");
}

TEST_F(ModuleRecordTest, OnlyTheFirstTranslationIsRead) {
  std::vector<BYTE> block = BlockOf("ProductName=Nur Deutsch\nLanguage=0x0407\n");
  // The translation (the block's last four bytes) names English, whose string table the block lacks.
  const DWORD english = 0x04B00409;
  std::memcpy(block.data() + block.size() - sizeof english, &english, sizeof english);
  Register(block);
  EXPECT_TRUE(GetProductName(m_path).IsEmpty());
  EXPECT_EQ(GetVersionInfoLanguage(m_path), 0x0409);
}

}  // namespace
