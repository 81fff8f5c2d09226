// The class library's file dialog over the headless save dialog: its filter, default extension and flags reach the
// responder, the chosen path comes back in its parts, a derived dialog hears of a type change, and an open dialog
// is cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/mfc/CFileDialog.h"
#include "support/TempRoot.h"

namespace {

class TypeWatcher : public CFileDialog {
 public:
  TypeWatcher() : CFileDialog(FALSE, u"log", u"C:\\out\\first.log", OFN_OVERWRITEPROMPT, u"Logs|*.log|Texts|*.txt||") {}
  int changes = 0;

 protected:
  void OnTypeChange() override {
    ++changes;
    SetDefExt(u"txt");
  }
};

class CFileDialogTest : public ::testing::Test {
 protected:
  CFileDialogTest() { std::filesystem::create_directories(platform::MapToLinux(u"C:\\out").path); }
  ~CFileDialogTest() override { platform::SetSaveDialogResponder(nullptr); }

  void Answer(const std::u16string& name, DWORD fileType = 0) {
    platform::SetSaveDialogResponder([this, name, fileType](const platform::SaveDialogRequest& request) {
      requests.push_back(request);
      platform::SaveDialogAnswer answer;
      answer.accepted = true;
      answer.fileName = name;
      answer.fileType = fileType;
      return answer;
    });
  }

  testsupport::TempRoot m_root;
  std::vector<platform::SaveDialogRequest> requests;
};

TEST_F(CFileDialogTest, ChosenPathComesBackInItsParts) {
  TypeWatcher dialog;
  Answer(u"C:\\out\\report");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), CString(u"C:\\out\\report.log"));
  EXPECT_EQ(dialog.GetFileName(), CString(u"report.log"));
  EXPECT_EQ(dialog.GetFileExt(), CString(u"log"));
  EXPECT_EQ(dialog.changes, 0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].fileName, u"C:\\out\\first.log");
  ASSERT_EQ(requests[0].fileTypes.size(), 2u);
  EXPECT_EQ(requests[0].fileTypes[0], (std::pair<std::u16string, std::u16string>(u"Logs", u"*.log")));
  EXPECT_EQ(requests[0].fileTypes[1], (std::pair<std::u16string, std::u16string>(u"Texts", u"*.txt")));
  EXPECT_NE(requests[0].flags & OFN_OVERWRITEPROMPT, 0u);
}

TEST_F(CFileDialogTest, TypeChangeReachesTheDerivedDialog) {
  TypeWatcher dialog;
  Answer(u"C:\\out\\notes", 2);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.changes, 1);
  EXPECT_EQ(dialog.GetPathName(), CString(u"C:\\out\\notes.txt"));
}

TEST_F(CFileDialogTest, CancelAndOpenDialogAnswerCancel) {
  platform::SetSaveDialogResponder([](const platform::SaveDialogRequest&) { return platform::SaveDialogAnswer{}; });
  TypeWatcher save;
  EXPECT_EQ(save.DoModal(), IDCANCEL);
  Answer(u"C:\\out\\x.log");
  CFileDialog open(TRUE, u"log");
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_TRUE(requests.empty());
}

}  // namespace
