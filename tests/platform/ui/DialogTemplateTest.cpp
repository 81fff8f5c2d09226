// Dialog templates: both layouts read field by field, every cut-short template refused, and the resource generator's
// .dlg files turned into templates that read back as written (the generator run as the real program it is).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "tests/platform/ui/DialogTemplateBuilder.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestPrograms.h"

// Checks the template parser against bytes from two sources: the in-memory builders and the Python
// resource generator. The layout tests run once for each layout, comparing parsed fields with the
// description they were built from and cutting the bytes short at each length. The generator tests
// write .dlg files into a temporary directory, run the script as a child process, pull the byte
// array out of the C++ source it wrote, and parse that. Faulty files are judged by exit status,
// error text and the absence of an output file.
extern char** environ;

namespace {

using platform::DialogTemplate;
using platform::ParseDialogTemplate;

enum class Layout { kClassic, kExtended };

std::vector<BYTE> Build(Layout layout, const dlgtest::Dialog& d) {
  return layout == Layout::kClassic ? dlgtest::BuildClassic(d) : dlgtest::BuildExtended(d);
}

class DialogTemplateLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(DialogTemplateLayouts, ReadsTheHeadTheFontAndEveryControl) {
  dlgtest::Dialog d = dlgtest::NameDialog();
  // Three bytes force padding before the next control. Counted from its aligned start, this
  // control ends after 43 bytes in the extended layout and 37 in the classic one, so the parser
  // has to skip one byte or three to find the next.
  d.controls[1].creationData = {0xA1, 0xB2, 0xC3};
  const std::vector<BYTE> bytes = Build(GetParam(), d);
  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  const bool extended = GetParam() == Layout::kExtended;
  EXPECT_EQ(t.extended, extended);
  EXPECT_EQ(t.style, d.style);
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.cy, 100);
  EXPECT_EQ(t.title, u"Ihr Name");
  EXPECT_EQ(t.pointSize, 8);
  // The classic layout stores no weight, so the parser reports 0.
  EXPECT_EQ(t.weight, extended ? 400 : 0);
  EXPECT_EQ(t.typeface, u"MS Sans Serif");
  EXPECT_FALSE(t.menu.isOrdinal);
  EXPECT_TRUE(t.menu.text.empty());
  ASSERT_EQ(t.items.size(), 4u);
  // The label's id is -1, which fills 32 bits in the extended layout but only 16 in the classic
  // one, and the parser does not extend the sign.
  EXPECT_EQ(t.items[0].id, extended ? 0xFFFFFFFFu : 0xFFFFu);
  EXPECT_TRUE(t.items[0].windowClass.isOrdinal);
  EXPECT_EQ(t.items[0].windowClass.ordinal, 0x82);
  EXPECT_EQ(t.items[0].title.text, u"Name:");
  EXPECT_EQ(t.items[1].id, static_cast<DWORD>(dlgtest::kNameEditId));
  EXPECT_EQ(t.items[1].exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
  EXPECT_EQ(t.items[1].creationData, (std::vector<BYTE>{0xA1, 0xB2, 0xC3}));
  EXPECT_EQ(t.items[2].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  EXPECT_EQ(t.items[3].x, 70);
  EXPECT_EQ(t.items[3].cx, 50);
  EXPECT_EQ(t.items[3].title.text, u"Abbrechen");
}

TEST_P(DialogTemplateLayouts, ControlsOfANamedClassKeepTheName) {
  dlgtest::Dialog d = dlgtest::NameDialog();
  // Without the flag the builders leave the font fields out, so the parser must look for the
  // controls directly after the caption. Reading a font anyway would misplace everything behind
  // it.
  d.style &= ~DS_SETFONT;
  d.controls = {{0, u"Shell.Explorer", 12221, u"", 0, 0, 350, 270, WS_CHILD | WS_VISIBLE, 0, {}}};
  const std::vector<BYTE> bytes = Build(GetParam(), d);
  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  EXPECT_TRUE(t.typeface.empty());
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_FALSE(t.items[0].windowClass.isOrdinal);
  EXPECT_EQ(t.items[0].windowClass.text, u"Shell.Explorer");
}

TEST_P(DialogTemplateLayouts, EveryCutShortTemplateIsRefused) {
  dlgtest::Dialog d = dlgtest::NameDialog();
  // Data on the last control puts the end of the template inside a counted block, so a cut there
  // is noticeable only if the parser compares the count with the bytes that are left.
  d.controls[3].creationData = {1, 2, 3, 4};
  const std::vector<BYTE> bytes = Build(GetParam(), d);
  DialogTemplate t;
  // A marker that shows whether a refused template changes the result: after all the failed
  // attempts the title must still be this one.
  t.title = u"unberührt";
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), size, &t)) << size << " of " << bytes.size();
  }
  EXPECT_EQ(t.title, u"unberührt");
  EXPECT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
}

INSTANTIATE_TEST_SUITE_P(Both, DialogTemplateLayouts, ::testing::Values(Layout::kClassic, Layout::kExtended),
                         [](const auto& info) { return info.param == Layout::kClassic ? "Classic" : "Extended"; });

TEST(DialogTemplate, AnExtendedTemplateOfAnotherVersionIsRefused) {
  std::vector<BYTE> bytes = dlgtest::BuildExtended(dlgtest::NameDialog());
  // Changes the low byte of the version word from 1 to 2 and leaves the 0xFFFF behind it, so the
  // template is still recognisable as extended but has a version the parser does not accept.
  bytes[0] = 2;
  DialogTemplate t;
  EXPECT_FALSE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  // A null pointer is refused even when the size claims that there are bytes.
  EXPECT_FALSE(ParseDialogTemplate(nullptr, 100, &t));
}

TEST(DialogTemplate, PredefinedClassesByOrdinal) {
  EXPECT_EQ(std::u16string(platform::PredefinedControlClass(0x80)), u"Button");
  EXPECT_EQ(std::u16string(platform::PredefinedControlClass(0x81)), u"Edit");
  EXPECT_EQ(std::u16string(platform::PredefinedControlClass(0x82)), u"Static");
  EXPECT_EQ(std::u16string(platform::PredefinedControlClass(0x85)), u"ComboBox");
  // An ordinal without a predefined class gives null, so callers have to check before they build a
  // string from the result.
  EXPECT_EQ(platform::PredefinedControlClass(0x86), nullptr);
}

// The resource generator, run with python3 as the build runs it.
class ResourceGenerator : public ::testing::Test {
 protected:
  static std::string GeneratorPath() {
    return std::string(ORVEK_SOURCE_DIR) + "/resources/gen_resources.py";
  }
  static std::string StringTablePath() {
    return std::string(ORVEK_SOURCE_DIR) + "/resources/strings/de.txt";
  }

  // The stream is a temporary that closes at the end of its statement, so the text is completely
  // on disk before the generator is started.
  std::string WriteDialog(const std::string& name, const std::string& text) {
    const std::string path = root_.Path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Runs the generator on the dialog files; its exit status, with its error output in *errors.
  int Run(const std::vector<std::string>& dialogs, std::string* errors) {
    std::vector<std::string> arguments = {"python3", GeneratorPath(), "--output", OutputPath()};
    for (const std::string& dialog : dialogs) {
      arguments.push_back("--dialog");
      arguments.push_back(dialog);
    }
    arguments.push_back(StringTablePath());
    // These pointers lead into the strings of arguments, so they are collected only after the last
    // push_back; a later one could move the strings. The list ends with a null pointer, as
    // posix_spawnp requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string errorPath = root_.Path() + "/errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard error to a file, which is read after the child has ended. No pipe
    // has to be emptied while it runs.
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 means that the generator could not be started or did not exit by itself. It cannot be
    // confused with an exit status, which is 0 to 255. When the start fails, *errors stays as it
    // was.
    if (spawned != 0) return -1;
    int status = 0;
    // Waiting comes before reading, so that the error file is complete and no ended child is left
    // behind.
    waitpid(child, &status, 0);
    *errors = testsupport::ReadWholeFile(errorPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string OutputPath() const { return root_.Path() + "/ComponentResources.cpp"; }

  // The bytes of one generated template array.
  std::vector<BYTE> GeneratedBytes(const std::string& arrayName) const {
    // Finds the array by its name in the generated source and collects its hexadecimal bytes up to
    // the closing brace. An array that is not there gives an empty vector, which the tests then
    // see as a failed parse.
    const std::string source = testsupport::ReadWholeFile(OutputPath());
    const size_t start = source.find(arrayName + "[] = {");
    if (start == std::string::npos) return {};
    const size_t end = source.find("};", start);
    const std::string body = source.substr(start, end - start);
    std::vector<BYTE> bytes;
    // Matches exactly two uppercase digits, with a word boundary behind them, so a longer number
    // is not taken for a byte. For example, 0x1F yields 31.
    const std::regex hex("0x([0-9A-F]{2})\\b");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), hex); it != std::sregex_iterator(); ++it) {
      bytes.push_back(static_cast<BYTE>(std::stoi((*it)[1].str(), nullptr, 16)));
    }
    return bytes;
  }

  testsupport::TempRoot root_;
};

TEST_F(ResourceGenerator, ADialogFileBecomesATemplateThatReadsBackAsWritten) {
  const std::string dialog = WriteDialog("web.dlg",
                                         "# The web dialog.\n"
                                         "dialog 12220\n"
                                         "language 0x0407\n"
                                         "caption \"Anmelden \\\"jetzt\\\" \\u00FC\"\n"
                                         "style WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME\n"
                                         "exstyle WS_EX_APPWINDOW\n"
                                         "rect 0 0 350 284\n"
                                         "font 8 \"MS Sans Serif\"\n"
                                         "\n"
                                         "control \"Shell.Explorer\" 12221 \"\" 0 0 350 270 WS_VISIBLE|WS_TABSTOP\n"
                                         "control STATIC -1 \"Status\" 0 270 350 14 WS_VISIBLE|SS_LEFT 0x200\n"
                                         "control button 1 \"OK\" 290 270 60 14 WS_VISIBLE|BS_DEFPUSHBUTTON\n");
  std::string errors;
  ASSERT_EQ(Run({dialog}, &errors), 0) << errors;
  const std::string source = testsupport::ReadWholeFile(OutputPath());
  // The array's name is made of the language as four hexadecimal digits and the id in decimal, and
  // the table entry repeats both as numbers. The same name is needed to find the bytes below.
  EXPECT_NE(source.find("{{nullptr, 5}, {nullptr, 12220}, 0x0407, kDialog0407Id12220, sizeof kDialog0407Id12220}"),
            std::string::npos);
  const std::vector<BYTE> bytes = GeneratedBytes("kDialog0407Id12220");
  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  EXPECT_TRUE(t.extended);
  // The file's style line does not name DS_SETFONT; the font statement brings it in.
  EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT);
  EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
  EXPECT_EQ(t.title, u"Anmelden \"jetzt\" \u00FC");
  EXPECT_EQ(t.cx, 350);
  EXPECT_EQ(t.cy, 284);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.typeface, u"MS Sans Serif");
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[0].windowClass.text, u"Shell.Explorer");
  EXPECT_EQ(t.items[0].id, 12221u);
  // WS_CHILD is likewise missing from the control lines, and the generator adds it to each
  // control.
  EXPECT_EQ(t.items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  // The file spells the class STATIC, and button in lower case further down; both become ordinals,
  // while Shell.Explorer stays a name.
  EXPECT_EQ(t.items[1].windowClass.ordinal, 0x82);
  EXPECT_EQ(t.items[1].id, 0xFFFFFFFFu);
  EXPECT_EQ(t.items[1].exStyle, 0x200u);
  EXPECT_EQ(t.items[1].y, 270);
  EXPECT_EQ(t.items[1].cy, 14);
  EXPECT_EQ(t.items[2].windowClass.ordinal, 0x80);
  EXPECT_EQ(t.items[2].title.text, u"OK");
  EXPECT_EQ(t.items[2].style, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON);
}

TEST_F(ResourceGenerator, PixelUnitsSetDsUsePixelsAndAControlNeedsNoStyle) {
  const std::string dialog =
      WriteDialog("px.dlg", "dialog 300\nunits px\nrect 5 6 640 480\ncontrol EDIT 5 \"\" 1 2 3 4\n");
  std::string errors;
  ASSERT_EQ(Run({dialog}, &errors), 0) << errors;
  // A file without a language statement gets language 0, hence the zeros in the array's name.
  const std::vector<BYTE> bytes = GeneratedBytes("kDialog0000Id300");
  DialogTemplate t;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &t));
  // With no style line the dialog is a plain WS_POPUP. The units statement adds DS_USEPIXELS, and
  // DS_SETFONT is absent because no font was given.
  EXPECT_EQ(t.style, WS_POPUP | DS_USEPIXELS);
  EXPECT_EQ(t.cx, 640);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].windowClass.ordinal, 0x81);
  EXPECT_EQ(t.items[0].style, WS_CHILD);
  EXPECT_EQ(t.items[0].cy, 4);
}

// One faulty dialog file and a part of the error text it must cause. The name becomes the test's
// name, so it may hold only letters, digits and underscores.
struct BadDialogRow {
  const char* name;
  const char* text;
  const char* message;
};

class ResourceGeneratorErrors : public ResourceGenerator, public ::testing::WithParamInterface<BadDialogRow> {};

TEST_P(ResourceGeneratorErrors, RefusesTheFileAndNamesTheFault) {
  const std::string dialog = WriteDialog("bad.dlg", GetParam().text);
  std::string errors;
  EXPECT_EQ(Run({dialog}, &errors), 1);
  EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
  // A refused file must leave no output behind, which a later build step could otherwise take for
  // a finished result.
  EXPECT_FALSE(std::filesystem::exists(OutputPath()));
}

// The range rows exceed the width of the template's fields: 70000 does not fit a 16-bit id, and
// 40000 does not fit a signed 16-bit size.
INSTANTIATE_TEST_SUITE_P(
    Faults, ResourceGeneratorErrors,
    ::testing::Values(
        BadDialogRow{"NoDialogFirst", "rect 0 0 1 1\n", "a template begins with dialog ID"},
        BadDialogRow{"NoRect", "dialog 5\n", "no rect statement"},
        BadDialogRow{"UnknownStyle", "dialog 5\nrect 0 0 1 1\nstyle WS_FANCY\n", "unknown style"},
        BadDialogRow{"FontFlagWithoutFont", "dialog 5\nrect 0 0 1 1\nstyle DS_SETFONT\n", "DS_SETFONT without a font"},
        BadDialogRow{"UnclosedText", "dialog 5\nrect 0 0 1 1\ncaption \"open\n", "closing quote"},
        BadDialogRow{"ShortControl", "dialog 5\nrect 0 0 1 1\ncontrol BUTTON 1 \"OK\" 1 2\n",
                     "expected control CLASS ID"},
        BadDialogRow{"UnquotedText", "dialog 5\nrect 0 0 1 1\ncontrol BUTTON 1 OK 1 2 3 4\n", "expected a quoted text"},
        BadDialogRow{"IdOutOfRange", "dialog 70000\nrect 0 0 1 1\n", "outside 1..65535"},
        BadDialogRow{"PlaceOutOfRange", "dialog 5\nrect 0 0 40000 1\n", "outside -32768..32767"},
        BadDialogRow{"UnknownStatement", "dialog 5\nrect 0 0 1 1\nmenu 3\n", "unknown or malformed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two files differ in name and size, so the clash comes only from the id 9 and the language,
// which neither of them states.
TEST_F(ResourceGenerator, TwoTemplatesOfOneIdAndLanguageAreRefused) {
  const std::string first = WriteDialog("a.dlg", "dialog 9\nrect 0 0 1 1\n");
  const std::string second = WriteDialog("b.dlg", "dialog 9\nrect 0 0 2 2\n");
  std::string errors;
  EXPECT_EQ(Run({first, second}, &errors), 1);
  EXPECT_NE(errors.find("same id and language"), std::string::npos) << errors;
}

}  // namespace
