// The language table against its rules and against an independent source: every LCID the table answers must name
// the language and country that Python's table of Windows locale ids (locale.windows_locale, read from a real
// python3 process) gives it, except for the rows listed below where the table keeps its own, older codes; and the
// rules: 136 rows, first match wins, the shapes of the codes, lookups without regard to ASCII case, the parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qsa/base/LanguageTable.h"
#include "support/ChildProcess.h"
#include "support/TempRoot.h"

namespace {

std::u16string Text(const CString& text) { return text.GetString(); }

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The table's codes by row index.
std::vector<std::string> CodesByIndex() {
  std::vector<std::string> codes;
  for (UINT i = 0; i < kLanguageCount; ++i) codes.push_back(Narrow(Text(GetLanguageCodeByIndex(i))));
  return codes;
}

// Every LCID of the 16-bit range that the table answers, with the code it answers.
std::map<LCID, std::string> CodesByLcid() {
  std::map<LCID, std::string> codes;
  for (LCID lcid = 0; lcid <= 0xFFFF; ++lcid) {
    const std::u16string code = Text(GetLanguageCodeByLcid(lcid));
    if (!code.empty()) codes[lcid] = Narrow(code);
  }
  return codes;
}

// Python's Windows locale ids and their names (language_COUNTRY), from a python3 process.
std::map<LCID, std::string> PythonWindowsLocales() {
  const testsupport::TempRoot scratch;
  const std::string answer = scratch.Path() + "/windows_locale";
  const int status = testsupport::RunShell(
      "python3 -c 'import locale\nfor lcid, name in locale.windows_locale.items(): print(lcid, name)' > '" + answer +
      "'");
  EXPECT_EQ(status, 0) << "python3 must run: it is one of the project's dependencies";
  std::map<LCID, std::string> locales;
  std::ifstream lines(answer);
  LCID lcid = 0;
  std::string name;
  while (lines >> lcid >> name) locales[lcid] = name;
  return locales;
}

// Rows whose code differs from Python's name for their LCID, with Python's name ("" where Python has none).
struct Deviation {
  LCID lcid;
  const char* code;
  const char* python;
};

const Deviation kDeviations[] = {
    {0x042C, "az-lt", "az_AZ"},   // the script (Latin) stands where the country goes
    {0x082C, "az-cy", "az_AZ"},   // the script (Cyrillic) stands where the country goes
    {0x0423, "be-bv", "be_BY"},   // the table's own country text for Belarus
    {0x2009, "en-jm", "en_JA"},   // Python has JA for Jamaica, whose ISO code is JM
    {0x083C, "gd-ie", "ga_IE"},   // Irish is filed as Gaelic
    {0x043C, "gd", ""},           // Scottish Gaelic is not in Python's table
    {0x0414, "no-no", "nb_NO"},   // both Norwegian forms keep the old code no
    {0x0814, "no-no", "nn_NO"},   //
    {0x0818, "ro-mo", ""},        // Moldova, as MO, is not in Python's table
    {0x0819, "ru-mo", ""},        //
    {0x042E, "sb", "wen_DE"},     // Sorbian keeps the old code sb
    {0x380A, "es-uy", "es_UR"},   // Python has UR for Uruguay, whose ISO code is UY
    {0x0430, "sx", ""},           // Sutu, Tsonga and Yiddish are not in Python's table
    {0x0431, "ts", ""},           //
    {0x043D, "yi", ""},           //
};

// Whether a code (language or language-country, any case) names the same place as Python's language_COUNTRY.
bool Agrees(const std::string& code, const std::string& python) {
  const size_t dash = code.find('-');
  const size_t underscore = python.find('_');
  if (Lower(code.substr(0, dash)) != Lower(python.substr(0, underscore))) return false;
  return dash == std::string::npos || Lower(code.substr(dash + 1)) == Lower(python.substr(underscore + 1));
}

TEST(LanguageTableTest, EveryLcidAgreesWithPythonsWindowsLocales) {
  const std::map<LCID, std::string> python = PythonWindowsLocales();
  ASSERT_GT(python.size(), 100u);
  std::map<LCID, const Deviation*> deviations;
  for (const Deviation& deviation : kDeviations) deviations[deviation.lcid] = &deviation;
  for (const auto& [lcid, code] : CodesByLcid()) {
    const auto known = python.find(lcid);
    const std::string pythonName = known != python.end() ? known->second : "";
    if (const auto deviation = deviations.find(lcid); deviation != deviations.end()) {
      EXPECT_EQ(code, deviation->second->code) << std::hex << lcid;
      EXPECT_EQ(pythonName, deviation->second->python) << std::hex << lcid;
      continue;
    }
    EXPECT_TRUE(known != python.end() && Agrees(code, pythonName))
        << std::hex << "LCID " << lcid << ": the table says " << code << ", Python " << pythonName;
  }
}

// Every row is reached through its LCID, but for the one row whose LCID an earlier row already has (fr-mc, behind
// Zulu): a row with a wrong LCID (beyond 16 bits or an earlier row's) is missing from what the LCIDs reach.
TEST(LanguageTableTest, EveryRowIsReachedThroughItsLcid) {
  std::multiset<std::string> reached;
  for (const auto& [lcid, code] : CodesByLcid()) reached.insert(code);
  EXPECT_EQ(Text(GetLanguageCodeByLcid(0x0435)), u"zu");
  EXPECT_EQ(GetLcidForLanguageCode(CString(u"fr-mc")), 0x0435u);
  reached.insert("fr-mc");
  const std::vector<std::string> codes = CodesByIndex();
  const std::multiset<std::string> rows(codes.begin(), codes.end());
  std::vector<std::string> unreached;
  std::set_difference(rows.begin(), rows.end(), reached.begin(), reached.end(), std::back_inserter(unreached));
  EXPECT_EQ(unreached, std::vector<std::string>()) << "rows no LCID reaches";
  EXPECT_EQ(reached.size(), rows.size());
}

TEST(LanguageTableTest, HasItsRowsAndNothingBeyond) {
  for (UINT i = 0; i < kLanguageCount; ++i) {
    const std::u16string name = Text(GetLanguageNameByIndex(i));
    EXPECT_FALSE(name.empty()) << i;
    EXPECT_LE(name.size(), 39u) << i;
  }
  for (const UINT beyond : {kLanguageCount, kLanguageCount + 1, 0xFFFFFFFFu}) {
    EXPECT_TRUE(GetLanguageNameByIndex(beyond).IsEmpty()) << beyond;
    EXPECT_TRUE(GetLanguageCodeByIndex(beyond).IsEmpty()) << beyond;
  }
  EXPECT_EQ(Text(GetLanguageNameByIndex(58)), u"German-Germany");
  EXPECT_EQ(Text(GetLanguageCodeByIndex(58)), u"de-de");
  EXPECT_EQ(Text(GetLanguageNameByIndex(80)), u"Norwegian-Bokm\u00E5l");
  EXPECT_EQ(Text(GetLanguageNameByIndex(134)), u"French");
  EXPECT_EQ(Text(GetLanguageCodeByIndex(134)), u"fr-mc");
}

// Codes are two lower-case letters, with a dash and two more for the country; three have it in upper case.
TEST(LanguageTableTest, CodesHaveTheirShapes) {
  const auto isLetter = [](char c, bool upper) { return upper ? c >= 'A' && c <= 'Z' : c >= 'a' && c <= 'z'; };
  const std::set<std::string> upperCountry = {"he-IL", "hi-IN", "sa-IN"};
  std::set<std::string> withoutCountry;
  for (const std::string& code : CodesByIndex()) {
    ASSERT_TRUE(code.size() == 2 || code.size() == 5) << code;
    EXPECT_TRUE(isLetter(code[0], false) && isLetter(code[1], false)) << code;
    if (code.size() == 2) {
      withoutCountry.insert(code);
      continue;
    }
    const bool upper = upperCountry.count(code) != 0;
    EXPECT_TRUE(code[2] == '-' && isLetter(code[3], upper) && isLetter(code[4], upper)) << code;
  }
  EXPECT_EQ(withoutCountry, (std::set<std::string>{"gd", "mt", "rm", "tn", "sb", "sx", "sw", "ta", "tt", "th", "tr",
                                                   "ts", "ur", "vi", "xh", "yi", "zu"}));
}

// Rows named after one language ("Spanish-Peru", "Spanish-Chile") share its language code.
TEST(LanguageTableTest, RowsOfOneLanguageShareItsCode) {
  std::map<std::u16string, std::string> languageOfName;
  for (UINT i = 0; i < kLanguageCount; ++i) {
    const std::u16string name = Text(GetLanguageNameByIndex(i));
    const std::string language = Narrow(Text(GetLanguageCodeByIndex(i))).substr(0, 2);
    const auto [known, isNew] = languageOfName.emplace(name.substr(0, name.find(u'-')), language);
    EXPECT_EQ(known->second, language) << Narrow(name);
  }
}

struct FirstMatch {
  const char16_t* code;
  LCID lcid;
};

class FirstRowWins : public testing::TestWithParam<FirstMatch> {};

TEST_P(FirstRowWins, ForACodeOfTwoRowsAndWithoutRegardToAsciiCase) {
  EXPECT_EQ(GetLcidForLanguageCode(CString(GetParam().code)), GetParam().lcid);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FirstRowWins,
    testing::Values(FirstMatch{u"no-no", 0x0414}, FirstMatch{u"sr-sp", 0x0C1A}, FirstMatch{u"es-es", 0x0C0A},
                    FirstMatch{u"uz-uz", 0x0843}, FirstMatch{u"DE-DE", 0x0407}, FirstMatch{u"HE-il", 0x040D},
                    FirstMatch{u"he-IL", 0x040D}, FirstMatch{u"Sr-Sp", 0x0C1A}, FirstMatch{u"xx", 0},
                    FirstMatch{u"", 0}, FirstMatch{u"de-de ", 0}, FirstMatch{u" de-de", 0}, FirstMatch{u"de", 0},
                    FirstMatch{u"de-d\u00C9", 0}, FirstMatch{u"de-de-de", 0}));

struct PartCase {
  LCID lcid;
  BOOL flag;
  const char16_t* language;
  const char16_t* country;
};

class LcidPartCases : public testing::TestWithParam<PartCase> {};

TEST_P(LcidPartCases, SplitsTheCode) {
  EXPECT_EQ(Text(GetLcidLanguagePart(GetParam().lcid, GetParam().flag)), GetParam().language);
  EXPECT_EQ(Text(GetLcidCountryPart(GetParam().lcid, GetParam().flag)), GetParam().country);
}

INSTANTIATE_TEST_SUITE_P(Table, LcidPartCases,
                         testing::Values(PartCase{0x0407, TRUE, u"de", u"DE"}, PartCase{0x0407, FALSE, u"DE", u"de"},
                                         PartCase{0x043C, TRUE, u"gd", u"GD"}, PartCase{0x043C, FALSE, u"GD", u"gd"},
                                         PartCase{0x0809, FALSE, u"EN", u"gb"}, PartCase{0x040D, TRUE, u"he", u"IL"},
                                         PartCase{0x040D, FALSE, u"HE", u"il"}, PartCase{0x0435, TRUE, u"zu", u"ZU"},
                                         PartCase{0x0000, TRUE, u"", u""}, PartCase{0x1234, FALSE, u"", u""}));

TEST(LanguageTableTest, JoinedPartsNameTheLocale) {
  CString name;
  name.Format(u"%s_%s", GetLcidLanguagePart(0x0407, TRUE).GetString(), GetLcidCountryPart(0x0407, TRUE).GetString());
  EXPECT_EQ(Text(name), u"de_DE");
}

}  // namespace
