// The component's string table as the build generates it, read through LoadStringW, and the generator's handling
// of malformed string-table files.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/WideString.h"
#include "qsa/base/VersionInfo.h"
#include "support/TempRoot.h"

namespace {

std::u16string Load(UINT id) {
  WCHAR buffer[4096];
  const int length = LoadStringW(platform::ComponentModule(), id, buffer, 4096);
  return std::u16string(buffer, static_cast<size_t>(length));
}

TEST(ComponentStringTable, HoldsTheComponentsTexts) {
  struct Row {
    UINT id;
    std::u16string text;
  };
  const Row rows[] = {
      {2, u"Allgemeiner Fehler der Online Komponenten."},
      {3, u"ORVEK QSA"},
      {4, u"ORVEK Online Services"},
      {6, u"Dateiinformationen werden ermittelt (%ld Alben, %ld Dateien) ... "},
      {85, u"\r\n\r\nSupport-Information:\r\n\tOrvekQsa, v %s, 0x%08lx, %s, %ld"},
      {92, u"Datei erfolgreich gespeichert."},
      {98, u"%s %s von %s; %s"},
      {102, u"Ablage"},
      {110, u"Orvek\\Common\\"},
      {131,
       u"Eine Programmaktualisierung mit der Versionsnummer %s, ist verfügbar. Klicken Sie auf „Weiter“ um das "
       u"Programm zu aktualisieren."},
      {146, u"Diese Meldung nicht mehr anzeigen"},
  };
  for (const Row& row : rows) EXPECT_EQ(Load(row.id), row.text) << "id " << row.id;
  const std::u16string offline = Load(125);
  EXPECT_TRUE(offline.starts_with(u"Bei der Kommunikation ist ein Fehler aufgetreten.\r\nMöglicherweise"));
  EXPECT_TRUE(
      offline.ends_with(u"\n\nUm die Überprüfung der Internetverbindung zu deaktivieren, klicken Sie bitte auf "
                        u"\"Ignorieren\"."));
}

TEST(ComponentStringTable, GermanTextsServeEveryUserInterfaceLanguage) {
  const LANGID saved = GetThreadUILanguage();
  for (const LANGID language : {0x0409, 0x040C, 0x0407}) {
    SetThreadUILanguage(language);
    EXPECT_EQ(Load(102), u"Ablage") << std::hex << language;
  }
  SetThreadUILanguage(saved);
}

TEST(ComponentVersionRecord, NamesTheProductInGerman) {
  WCHAR path[4096] = {};
  ASSERT_GT(GetModuleFileNameW(platform::ComponentModule(), path, 4096), 0u);
  EXPECT_EQ(std::u16string(GetProductName(CString(path)).GetString()), u"ORVEK QSA");
  EXPECT_EQ(GetVersionInfoLanguage(CString(path)), 0x0407);
  const std::u16string version(GetProductVersion(CString(path)).GetString());
  EXPECT_EQ(std::count(version.begin(), version.end(), u'.'), 3) << Utf16ToUtf8(version);
}

// A program that links the component and also loads its shared library has one platform: the loaded library is the
// component while it is loaded, with its own copy of the table, and the program's own is again when it is gone.
TEST(ComponentStringTable, TheLoadedLibraryIsTheComponentWhileItIsLoaded) {
  const testsupport::TempRoot root;
  const HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_EQ(platform::ComponentModule(), program);
  void* library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  HMODULE loaded = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(map->l_ld), &loaded));
  EXPECT_NE(loaded, program);
  EXPECT_EQ(platform::ComponentModule(), loaded);
  EXPECT_EQ(Load(3), u"ORVEK QSA");
  WCHAR text[64] = {};
  EXPECT_GT(LoadStringW(program, 3, text, 64), 0) << "the program's table stays";
  EXPECT_EQ(dlclose(library), 0);
  EXPECT_EQ(platform::ComponentModule(), program);
  EXPECT_EQ(Load(3), u"ORVEK QSA");
}

TEST(ComponentStringTable, IdsWithoutTextAreMissing) {
  for (const UINT id : {0u, 1u, 83u, 1000u, 65535u}) EXPECT_EQ(Load(id), u"") << "id " << id;
}

// Runs the generator on one string-table file in a fresh temporary folder.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/gen-resources-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // Exit status and standard error of the generator for a file with the content.
  std::pair<int, std::string> Run(const std::string& content, const std::string& record = std::string()) {
    const std::string table = m_folder + "/strings.txt";
    std::ofstream(table, std::ios::binary) << content;
    std::string recordOption;
    if (!record.empty()) {
      recordOption = " --version-record " + m_folder + "/module.version";
      std::ofstream(m_folder + "/module.version", std::ios::binary) << record;
    }
    const std::string script = std::string(ORVEK_SOURCE_DIR) + "/resources/gen_resources.py";
    const std::string command =
        "python3 " + script + " --output " + Output() + recordOption + " " + table + " 2>&1 >/dev/null";
    std::string messages;
    int status = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) messages += buffer;
      status = pclose(pipe);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, messages};
  }
  std::string Output() const { return m_folder + "/Resources.cpp"; }

 private:
  std::string m_folder;
};

TEST_F(GeneratorTest, WritesBlocksWithLengthsAndEscapesResolved) {
  const auto [status, messages] = Run("# comment\n@language\t0x0407\n17\tA\\tB\\\\\\u00e4\n");
  ASSERT_EQ(status, 0) << messages;
  std::ifstream in(Output());
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(source.find("/*    17 */ 0x0005, 0x0041, 0x0009, 0x0042, 0x005C, 0x00E4,"), std::string::npos) << source;
  EXPECT_NE(source.find("{{nullptr, 6}, {nullptr, 2}, 0x0407, kStrings0407Block2, sizeof kStrings0407Block2}"),
            std::string::npos);
  EXPECT_NE(source.find("platform::hooks::RegisterResourceTable(m_module, kComponentResources"), std::string::npos);
  EXPECT_NE(source.find("platform::hooks::SetComponentModule(m_module)"), std::string::npos);
}

TEST_F(GeneratorTest, CarriesTheVersionRecordAsItStands) {
  const auto [status, messages] = Run("@language\t0x0407\n1\tx\n", "A=b\n");
  ASSERT_EQ(status, 0) << messages;
  std::ifstream in(Output());
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(source.find("const BYTE kVersionRecord[] = {\n    0x41, 0x3D, 0x62, 0x0A,\n};"), std::string::npos)
      << source;
  EXPECT_NE(source.find("{{nullptr, 16}, {nullptr, 1}, 0x0000, kVersionRecord, sizeof kVersionRecord}"),
            std::string::npos);
  const auto [badStatus, badMessages] = Run("@language\t0x0407\n1\tx\n", "# record\nno equals sign\n");
  EXPECT_EQ(badStatus, 1);
  EXPECT_NE(badMessages.find("module.version:2: expected key=value"), std::string::npos) << badMessages;
}

TEST_F(GeneratorTest, RefusesMalformedFilesNamingTheLine) {
  struct Row {
    const char* content;
    const char* message;
  };
  const Row rows[] = {
      {"@language\t0x0407\n5\tbad \\q escape\n", "strings.txt:2: unknown escape \\q"},
      {"@language\t0x0407\n5\tone\n5\ttwo\n", "strings.txt:3: id 5 is defined twice"},
      {"@language\t0x0407\n70000\ttoo big\n", "strings.txt:2: id 70000 is above 65535"},
      {"@language\t0x0407\n5 no tab\n", "strings.txt:2: expected id<TAB>text"},
      {"@language\t0x0407\n5\t\n", "strings.txt:2: a string holds 1 to 65535 UTF-16 units"},
      {"5\tno language\n", "strings.txt: no @language line"},
      {"@language\t0x0407\n@language\t0x0409\n", "strings.txt:2: a second @language line"},
  };
  for (const Row& row : rows) {
    const auto [status, messages] = Run(row.content);
    EXPECT_EQ(status, 1) << row.content;
    EXPECT_NE(messages.find(row.message), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(Output())) << row.content;
  }
}

}  // namespace
