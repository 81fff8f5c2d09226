// The export's save dialog keeps "crp" as the extension of a bare name, also after the user chose another type.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/DriveMap.h"
#include "qsa/base/MyFileDialog.h"
#include "support/TempRoot.h"

namespace {

TEST(MyFileDialog, TypeChangeReappliesTheLogExtension) {
  const testsupport::TempRoot root;
  std::filesystem::create_directories(platform::MapToLinux(u"C:\\out").path);
  platform::SetSaveDialogResponder([](const platform::SaveDialogRequest&) {
    platform::SaveDialogAnswer answer;
    answer.accepted = true;
    answer.fileName = u"C:\\out\\export";
    answer.fileType = 2;
    return answer;
  });
  CMyFileDialog dialog(u"C:\\out\\orvekqsa.CRP");
  dialog.SetDefExt(u"txt");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), CString(u"C:\\out\\export.crp"));
  platform::SetSaveDialogResponder(nullptr);
}

}  // namespace
