#include <gtest/gtest.h>

#include <string>

#include "qsa/base/LanguageTable.h"

namespace {

struct Row {
  const char16_t* name;
  const char16_t* code;
  LCID lcid;
};

// The table as it must stand, row by row.
const Row kExpected[] = {
    {u"Afrikaans", u"af-za", 0x0436},
    {u"Albanian", u"sq-al", 0x041C},
    {u"Arabic-ArabEmirates", u"ar-ae", 0x3801},
    {u"Arabic-Bahrain", u"ar-bh", 0x3C01},
    {u"Arabic-Algeria", u"ar-dz", 0x1401},
    {u"Arabic-Egypt", u"ar-eg", 0x0C01},
    {u"Arabic-Iraq", u"ar-iq", 0x0801},
    {u"Arabic-Jordan", u"ar-jo", 0x2C01},
    {u"Arabic-Kuwait", u"ar-kw", 0x3401},
    {u"Arabic-Lebanon", u"ar-lb", 0x3001},
    {u"Arabic-Libya", u"ar-ly", 0x1001},
    {u"Arabic-Morocco", u"ar-ma", 0x1801},
    {u"Arabic-Oman", u"ar-om", 0x2001},
    {u"Arabic-Qatar", u"ar-qa", 0x4001},
    {u"Arabic-Saudi Arabia", u"ar-sa", 0x0401},
    {u"Arabic-Syria", u"ar-sy", 0x2801},
    {u"Arabic-Tunisia", u"ar-tn", 0x1C01},
    {u"Arabic-Yemen", u"ar-ye", 0x2401},
    {u"Armenian", u"hy-am", 0x042B},
    {u"Azeri-Latin", u"az-lt", 0x042C},
    {u"Azeri-Cyrillic", u"az-cy", 0x082C},
    {u"Basque", u"eu-es", 0x042D},
    {u"Belarusian", u"be-bv", 0x0423},
    {u"Bulgarian", u"bg-bg", 0x0402},
    {u"Catalan", u"ca-es", 0x0403},
    {u"Chinese-China", u"zh-cn", 0x0804},
    {u"Chinese-Hong Kong SAR", u"zh-hk", 0x0C04},
    {u"Chinese-Macau SAR", u"zh-mo", 0x1404},
    {u"Chinese-Singapore", u"zh-sg", 0x1004},
    {u"Chinese-Taiwan", u"zh-tw", 0x0404},
    {u"Croatian", u"hr-hr", 0x041A},
    {u"Czech", u"cs-cz", 0x0405},
    {u"Danish", u"da-dk", 0x0406},
    {u"Dutch-The Netherlands", u"nl-nl", 0x0413},
    {u"Dutch-Belgium", u"nl-be", 0x0813},
    {u"English-Australia", u"en-au", 0x0C09},
    {u"English-Belize", u"en-bz", 0x2809},
    {u"English-Canada", u"en-ca", 0x1009},
    {u"English-Caribbean", u"en-cb", 0x2409},
    {u"English-Ireland", u"en-ie", 0x1809},
    {u"English-Jamaica", u"en-jm", 0x2009},
    {u"English-New Zealand", u"en-nz", 0x1409},
    {u"English-Phillippines", u"en-ph", 0x3409},
    {u"English-South Africa", u"en-za", 0x1C09},
    {u"English-Trinidad", u"en-tt", 0x2C09},
    {u"English-United Kingdom", u"en-gb", 0x0809},
    {u"English-United States", u"en-us", 0x0409},
    {u"Estonian", u"et-ee", 0x0425},
    {u"Farsi", u"fa-ir", 0x0429},
    {u"Finnish", u"fi-fi", 0x040B},
    {u"Faroese", u"fo-fo", 0x0438},
    {u"French-France", u"fr-fr", 0x040C},
    {u"French-Belgium", u"fr-be", 0x080C},
    {u"French-Canada", u"fr-ca", 0x0C0C},
    {u"French-Luxembourg", u"fr-lu", 0x140C},
    {u"French-Switzerland", u"fr-ch", 0x100C},
    {u"Gaelic-Ireland", u"gd-ie", 0x083C},
    {u"Gaelic-Scotland", u"gd", 0x043C},
    {u"German-Germany", u"de-de", 0x0407},
    {u"German-Austria", u"de-at", 0x0C07},
    {u"German-Liechtenstein", u"de-li", 0x1407},
    {u"German-Luxembourg", u"de-lu", 0x1007},
    {u"German-Switzerland", u"de-ch", 0x0807},
    {u"Greek", u"el-gr", 0x0408},
    {u"Hebrew", u"he-IL", 0x040D},
    {u"Hindi", u"hi-IN", 0x0439},
    {u"Hungarian", u"hu-hu", 0x040E},
    {u"Icelandic", u"is-is", 0x040F},
    {u"Indonesian", u"id-id", 0x0421},
    {u"Italian-Italy", u"it-it", 0x0410},
    {u"Italian-Switzerland", u"it-ch", 0x0810},
    {u"Japanese", u"ja-jp", 0x0411},
    {u"Korean", u"ko-kr", 0x0412},
    {u"Latvian", u"lv-lv", 0x0426},
    {u"Lithuanian", u"lt-lt", 0x0427},
    {u"FYRO Macedonian", u"mk-mk", 0x042F},
    {u"Malay-Malaysia", u"ms-my", 0x043E},
    {u"Malay-Brunei", u"ms-bn", 0x083E},
    {u"Maltese", u"mt", 0x043A},
    {u"Marathi", u"mr-in", 0x044E},
    {u"Norwegian-Bokmål", u"no-no", 0x0414},
    {u"Norwegian-Nynorsk", u"no-no", 0x0814},
    {u"Polish", u"pl-pl", 0x0415},
    {u"Portuguese-Portugal", u"pt-pt", 0x0816},
    {u"Portuguese-Brazil", u"pt-br", 0x0416},
    {u"Raeto-Romance", u"rm", 0x0417},
    {u"Romanian-Romania", u"ro-ro", 0x0418},
    {u"Romanian-Moldova", u"ro-mo", 0x0818},
    {u"Russian", u"ru-ru", 0x0419},
    {u"Russian-Moldova", u"ru-mo", 0x0819},
    {u"Sanskrit", u"sa-IN", 0x044F},
    {u"Serbian-Cyrillic", u"sr-sp", 0x0C1A},
    {u"Serbian-Latin", u"sr-sp", 0x081A},
    {u"Setsuana", u"tn", 0x0432},
    {u"Slovenian", u"sl-si", 0x0424},
    {u"Slovak", u"sk-sk", 0x041B},
    {u"Sorbian", u"sb", 0x042E},
    {u"Spanish-Spain", u"es-es", 0x0C0A},
    {u"Spanish-Traditional", u"es-es", 0x040A},
    {u"Spanish-Argentina", u"es-ar", 0x2C0A},
    {u"Spanish-Bolivia", u"es-bo", 0x400A},
    {u"Spanish-Chile", u"es-cl", 0x340A},
    {u"Spanish-Colombia", u"es-co", 0x240A},
    {u"Spanish-Costa Rica", u"es-cr", 0x140A},
    {u"Spanish-DomRep", u"es-do", 0x1C0A},
    {u"Spanish-Ecuador", u"es-ec", 0x300A},
    {u"Spanish-Guatemala", u"es-gt", 0x100A},
    {u"Spanish-Honduras", u"es-hn", 0x480A},
    {u"Spanish-Mexico", u"es-mx", 0x080A},
    {u"Spanish-Nicaragua", u"es-ni", 0x4C0A},
    {u"Spanish-Panama", u"es-pa", 0x180A},
    {u"Spanish-Peru", u"es-pe", 0x280A},
    {u"Spanish-Puerto Rico", u"es-pr", 0x500A},
    {u"Spanish-Paraguay", u"es-py", 0x3C0A},
    {u"Spanish-El Salvador", u"es-sv", 0x440A},
    {u"Spanish-Uruguay", u"es-uy", 0x380A},
    {u"Spanish-Venezuela", u"es-ve", 0x200A},
    {u"Sutu", u"sx", 0x0430},
    {u"Swahili", u"sw", 0x0441},
    {u"Swedish-Sweden", u"sv-se", 0x041D},
    {u"Swedish-Finland", u"sv-fi", 0x081D},
    {u"Tamil", u"ta", 0x0449},
    {u"Tatar", u"tt", 0x0444},
    {u"Thai", u"th", 0x041E},
    {u"Turkish", u"tr", 0x041F},
    {u"Tsonga", u"ts", 0x0431},
    {u"Ukrainian", u"uk-ua", 0x0422},
    {u"Urdu", u"ur", 0x0420},
    {u"Uzbek-Cyrillic", u"uz-uz", 0x0843},
    {u"Uzbek-Latin", u"uz-uz", 0x0443},
    {u"Vietnamese", u"vi", 0x042A},
    {u"Xhosa", u"xh", 0x0434},
    {u"Yiddish", u"yi", 0x043D},
    {u"Zulu", u"zu", 0x0435},
    {u"French", u"fr-mc", 0x0435},
    {u"Spanish-United States", u"es-us", 0x540A},
};

static_assert(sizeof kExpected / sizeof kExpected[0] == kLanguageCount);

std::u16string Text(const CString& text) { return text.GetString(); }

bool SameCodeIgnoringAsciiCase(std::u16string a, std::u16string b) {
  for (auto* s : {&a, &b}) {
    for (auto& c : *s) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  return a == b;
}

TEST(LanguageTableTest, EveryRowByIndex) {
  for (UINT i = 0; i < kLanguageCount; ++i) {
    EXPECT_EQ(Text(GetLanguageNameByIndex(i)), kExpected[i].name) << i;
    EXPECT_EQ(Text(GetLanguageCodeByIndex(i)), kExpected[i].code) << i;
  }
  EXPECT_TRUE(GetLanguageNameByIndex(kLanguageCount).IsEmpty());
  EXPECT_TRUE(GetLanguageCodeByIndex(kLanguageCount).IsEmpty());
  EXPECT_TRUE(GetLanguageCodeByIndex(0xFFFFFFFFu).IsEmpty());
}

TEST(LanguageTableTest, EveryLookupAnswersTheFirstMatchingRow) {
  for (UINT i = 0; i < kLanguageCount; ++i) {
    UINT firstWithLcid = 0;
    while (kExpected[firstWithLcid].lcid != kExpected[i].lcid) ++firstWithLcid;
    EXPECT_EQ(Text(GetLanguageCodeByLcid(kExpected[i].lcid)), kExpected[firstWithLcid].code) << i;
    UINT firstWithCode = 0;
    while (!SameCodeIgnoringAsciiCase(kExpected[firstWithCode].code, kExpected[i].code)) ++firstWithCode;
    EXPECT_EQ(GetLcidForLanguageCode(CString(kExpected[i].code)), kExpected[firstWithCode].lcid) << i;
  }
}

TEST(LanguageTableTest, LookupsOfKnownRows) {
  EXPECT_EQ(Text(GetLanguageNameByIndex(58)), u"German-Germany");
  EXPECT_EQ(Text(GetLanguageCodeByIndex(58)), u"de-de");
  EXPECT_EQ(Text(GetLanguageNameByIndex(80)), u"Norwegian-Bokm\u00E5l");
  EXPECT_EQ(Text(GetLanguageCodeByLcid(0x0435)), u"zu");
  EXPECT_EQ(Text(GetLanguageCodeByLcid(0x0C07)), u"de-at");
  EXPECT_TRUE(GetLanguageCodeByLcid(0x0000).IsEmpty());
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"DE-DE")), 0x0407u);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"no-no")), 0x0414u);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"fr-mc")), 0x0435u);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"HE-il")), 0x040Du);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"sr-SP")), 0x0C1Au);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"xx")), 0u);
  EXPECT_EQ(GetLcidForLanguageCode(CString()), 0u);
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"de-de ")), 0u);
}

struct PartCase {
  LCID lcid;
  BOOL flag;
  const char16_t* language;
  const char16_t* country;
};

class LcidPartCases : public ::testing::TestWithParam<PartCase> {};

TEST_P(LcidPartCases, SplitsTheCode) {
  EXPECT_EQ(Text(GetLcidLanguagePart(GetParam().lcid, GetParam().flag)), GetParam().language);
  EXPECT_EQ(Text(GetLcidCountryPart(GetParam().lcid, GetParam().flag)), GetParam().country);
}

INSTANTIATE_TEST_SUITE_P(Table, LcidPartCases,
                         ::testing::Values(PartCase{0x0407, TRUE, u"de", u"DE"}, PartCase{0x0407, FALSE, u"DE", u"de"},
                                           PartCase{0x043C, TRUE, u"gd", u"GD"}, PartCase{0x0809, FALSE, u"EN", u"gb"},
                                           PartCase{0x040D, TRUE, u"he", u"IL"}, PartCase{0x040D, FALSE, u"HE", u"il"},
                                           PartCase{0x0435, TRUE, u"zu", u"ZU"}, PartCase{0x0000, TRUE, u"", u""},
                                           PartCase{0x1234, FALSE, u"", u""}));

TEST(LanguageTableTest, JoinedPartsNameTheLocale) {
  CString name;
  name.Format(u"%s_%s", GetLcidLanguagePart(0x0407, TRUE).GetString(), GetLcidCountryPart(0x0407, TRUE).GetString());
  EXPECT_EQ(Text(name), u"de_DE");
}

}  // namespace
