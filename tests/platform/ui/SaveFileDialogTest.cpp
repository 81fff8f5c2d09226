// The headless save dialog: the responder sees what the user would, the default extension goes on a bare name, an
// existing file is replaced only when the user says yes, a read-only one is refused, a type change reaches the hook
// (which may change the default extension), and a path that does not fit is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileAttributes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SaveFileDialog.h"
#include "platform/ui/WindowMessages.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

constexpr WCHAR kFilter[] = u"Logs (*.log)\0*.log\0Texts (*.txt)\0*.txt\0";

class SaveFileDialogTest : public ::testing::Test {
 protected:
  SaveFileDialogTest() {
    fs::create_directories(platform::MapToLinux(u"C:\\out").path);
    m_dialog.lStructSize = sizeof m_dialog;
    m_dialog.lpstrFilter = kFilter;
    m_dialog.nFilterIndex = 1;
    m_dialog.lpstrFile = m_file;
    m_dialog.nMaxFile = 260;
    m_dialog.lpstrDefExt = u"log";
    m_dialog.Flags = OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;
  }
  ~SaveFileDialogTest() override {
    platform::SetSaveDialogResponder(nullptr);
    platform::SetMessageBoxResponder(nullptr);
  }

  void Answer(std::optional<std::u16string> name, DWORD fileType = 0) {
    platform::SetSaveDialogResponder([this, name, fileType](const platform::SaveDialogRequest& request) {
      requests.push_back(request);
      platform::SaveDialogAnswer answer;
      answer.accepted = name.has_value();
      if (name) answer.fileName = *name;
      answer.fileType = fileType;
      return answer;
    });
  }
  void AnswerBoxes(int button) {
    platform::SetMessageBoxResponder([this, button](HWND, std::u16string text, std::u16string, UINT type) {
      boxes.push_back(text);
      boxTypes.push_back(type);
      return button;
    });
  }
  static void Touch(const std::u16string& path) { std::ofstream(platform::MapToLinux(path).path) << "old"; }

  testsupport::TempRoot m_root;
  WCHAR m_file[260] = u"C:\\out\\start.log";
  OPENFILENAMEW m_dialog{};
  std::vector<platform::SaveDialogRequest> requests;
  std::vector<std::u16string> boxes;
  std::vector<UINT> boxTypes;
};

TEST_F(SaveFileDialogTest, WithoutAResponderTheDialogIsCancelled) {
  EXPECT_FALSE(GetSaveFileNameW(&m_dialog));
  EXPECT_EQ(std::u16string(m_file), u"C:\\out\\start.log");
}

TEST_F(SaveFileDialogTest, ResponderSeesTheDialogAndTheNameGetsTheDefaultExtension) {
  const struct {
    std::u16string typed;
    std::u16string chosen;
    WORD offset;
    WORD extension;
  } cases[] = {{u"C:\\out\\report", u"C:\\out\\report.log", 7, 14},
               {u"C:\\out\\report.txt", u"C:\\out\\report.txt", 7, 14},
               {u"C:\\out.d\\report", u"C:\\out.d\\report.log", 9, 16}};
  for (const auto& c : cases) {
    Answer(c.typed);
    ASSERT_TRUE(GetSaveFileNameW(&m_dialog)) << c.typed.size();
    EXPECT_EQ(std::u16string(m_file), c.chosen);
    EXPECT_EQ(m_dialog.nFileOffset, c.offset);
    EXPECT_EQ(m_dialog.nFileExtension, c.extension);
  }
  ASSERT_FALSE(requests.empty());
  const platform::SaveDialogRequest& request = requests[0];
  EXPECT_EQ(request.fileName, u"C:\\out\\start.log");
  EXPECT_EQ(request.defaultExtension, u"log");
  ASSERT_EQ(request.fileTypes.size(), 2u);
  EXPECT_EQ(request.fileTypes[1].first, u"Texts (*.txt)");
  EXPECT_EQ(request.fileTypes[1].second, u"*.txt");
  EXPECT_EQ(request.fileType, 1u);
}

TEST_F(SaveFileDialogTest, CancelLeavesTheRecordAlone) {
  Answer(std::nullopt);
  EXPECT_FALSE(GetSaveFileNameW(&m_dialog));
  EXPECT_EQ(std::u16string(m_file), u"C:\\out\\start.log");
}

TEST_F(SaveFileDialogTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  Touch(u"C:\\out\\there.log");
  Answer(u"C:\\out\\there");
  AnswerBoxes(IDNO);
  EXPECT_FALSE(GetSaveFileNameW(&m_dialog));
  AnswerBoxes(IDYES);
  EXPECT_TRUE(GetSaveFileNameW(&m_dialog));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], u"C:\\out\\there.log ist bereits vorhanden.\r\nMöchten Sie sie ersetzen?");
  EXPECT_EQ(boxTypes[0] & MB_TYPEMASK, MB_YESNO);
  m_dialog.Flags = 0;
  boxes.clear();
  EXPECT_TRUE(GetSaveFileNameW(&m_dialog));
  EXPECT_TRUE(boxes.empty()) << "no prompt without OFN_OVERWRITEPROMPT";
}

TEST_F(SaveFileDialogTest, ReadOnlyFileIsRefused) {
  Touch(u"C:\\out\\locked.log");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\out\\locked.log", FILE_ATTRIBUTE_READONLY));
  Answer(u"C:\\out\\locked.log");
  AnswerBoxes(IDYES);
  EXPECT_FALSE(GetSaveFileNameW(&m_dialog));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"schreibgeschützt"), std::u16string::npos);
}

UINT g_typeChanges = 0;

UINT_PTR CALLBACK SwitchToText(HWND, UINT message, WPARAM, LPARAM lParam) {
  const OFNOTIFYW* notification = reinterpret_cast<const OFNOTIFYW*>(lParam);
  if (message == WM_NOTIFY && notification->hdr.code == CDN_TYPECHANGE) {
    ++g_typeChanges;
    notification->lpOFN->lpstrDefExt = notification->lpOFN->nFilterIndex == 2 ? u"txt" : u"log";
  }
  return 0;
}

TEST_F(SaveFileDialogTest, TypeChangeReachesTheHookBeforeTheExtensionIsApplied) {
  g_typeChanges = 0;
  m_dialog.Flags |= OFN_ENABLEHOOK;
  m_dialog.lpfnHook = &SwitchToText;
  Answer(u"C:\\out\\notes", 2);
  ASSERT_TRUE(GetSaveFileNameW(&m_dialog));
  EXPECT_EQ(std::u16string(m_file), u"C:\\out\\notes.txt");
  EXPECT_EQ(m_dialog.nFilterIndex, 2u);
  EXPECT_EQ(g_typeChanges, 1u);
  Answer(u"C:\\out\\again", 2);
  ASSERT_TRUE(GetSaveFileNameW(&m_dialog));
  EXPECT_EQ(g_typeChanges, 1u) << "the type shown was chosen again";
}

TEST_F(SaveFileDialogTest, PathThatDoesNotFitIsRefused) {
  m_dialog.nMaxFile = 16;
  Answer(u"C:\\out\\long-name");
  EXPECT_FALSE(GetSaveFileNameW(&m_dialog));
  EXPECT_FALSE(GetSaveFileNameW(nullptr));
}

}  // namespace
