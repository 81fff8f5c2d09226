// The resource generator's file manifest: pages kept under upper-case names, bitmaps without their file header,
// icons split into a directory and its pictures, and manifests it refuses with the line that is wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestPrograms.h"

namespace {

class ResourceManifest : public testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(root_.Path() + "/" + name, std::ios::binary) << bytes;
  }

  // Runs the generator on the manifest text; its exit status.
  int Run(const std::string& manifest) {
    Write("files.manifest", manifest);
    return testsupport::RunShell("python3 " + std::string(ORVEK_SOURCE_DIR) + "/resources/gen_resources.py --output " +
                                 Output() + " --files " + root_.Path() + "/files.manifest " + ORVEK_SOURCE_DIR +
                                 "/resources/strings/de.txt 2>" + root_.Path() + "/errors.txt");
  }
  std::string Output() const { return root_.Path() + "/out.cpp"; }
  std::string Errors() const { return testsupport::ReadWholeFile(root_.Path() + "/errors.txt"); }

  testsupport::TempRoot root_;
};

// A BMP file of one 24-bit pixel: file header, info header, one padded row.
std::string OnePixelBmp() {
  std::string info("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16);
  info += std::string(24, '\0') + std::string("\x11\x22\x33\0", 4);
  return std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14) + info;
}

// An ICO file with two pictures of four bytes each.
std::string TwoPictureIco() {
  std::string ico("\0\0\x01\0\x02\0", 6);
  ico += std::string("\x10\x10\0\0\x01\0\x20\0\x04\0\0\0\x26\0\0\0", 16);
  ico += std::string("\x20\x20\0\0\x01\0\x20\0\x04\0\0\0\x2A\0\0\0", 16);
  return ico + "AAAABBBB";
}

TEST_F(ResourceManifest, FilesBecomeNamedAndNumberedEntries) {
  Write("page.htm", "<html></html>");
  Write("lock.bmp", OnePixelBmp());
  Write("app.ico", TwoPictureIco());
  ASSERT_EQ(Run("# pages\nlanguage 0x0407\nhtml page.htm page.htm\nbitmap 12212 lock.bmp\nicon 12205 app.ico\n"), 0)
      << Errors();
  const std::string source = testsupport::ReadWholeFile(Output());
  EXPECT_NE(source.find("{{nullptr, 23}, {u\"PAGE.HTM\", 0}, 0x0407"), std::string::npos);
  EXPECT_NE(source.find("{{nullptr, 2}, {nullptr, 12212}, 0x0407"), std::string::npos);
  EXPECT_NE(source.find("{{nullptr, 3}, {nullptr, 1}, 0x0407"), std::string::npos);
  EXPECT_NE(source.find("{{nullptr, 3}, {nullptr, 2}, 0x0407"), std::string::npos);
  EXPECT_NE(source.find("{{nullptr, 14}, {nullptr, 12205}, 0x0407"), std::string::npos);
  EXPECT_NE(source.find("    0x28, 0x00, 0x00, 0x00, 0x01,"), std::string::npos) << "the bitmap starts at its info header";
}

TEST_F(ResourceManifest, BadManifestsAreRefusedWithTheirLine) {
  Write("page.htm", "<html></html>");
  Write("not.bmp", "plain text");
  struct Case {
    std::string manifest;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"script page.htm page.htm\n", "files.manifest:1: expected html|bitmap|icon NAME PATH"},
      {"html a/b page.htm\n", "files.manifest:1: a name is letters"},
      {"html page.htm missing.htm\n", "missing.htm"},
      {"bitmap 7 not.bmp\n", "files.manifest:1: not a BMP file"},
      {"icon 7 page.htm\n", "files.manifest:1: not an ICO file"},
      {"html page.htm page.htm\nhtml PAGE.HTM page.htm\n", "a resource is named twice"},
      {"bitmap 70000 not.bmp\n", "70000 is outside 1..65535"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.manifest), 1) << c.manifest;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.manifest << Errors();
  }
}

}  // namespace
