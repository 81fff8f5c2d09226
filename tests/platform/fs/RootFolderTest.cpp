// The home folder and the root below which drive C: and the registry lie: $HOME and $ORVEK_ROOT set, empty or
// missing, the password database as the fallback (read independently through getent), and both users of the root
// agreeing on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/RootFolder.h"
#include "platform/registry/KeyHandleTable.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempRoot.h"

namespace {

// Stands for the home folder the password database gives the effective user.
constexpr const char* kPasswdHome = "<passwd>";

// The effective user's home folder as getent reads it from the password database, "/" when it has no entry.
std::string PasswdHome(const std::string& scratch) {
  const std::string answer = scratch + "/passwd-home";
  const int status = testsupport::RunShell("getent passwd " + std::to_string(geteuid()) + " | cut -d: -f6 > '" +
                                           answer + "'");
  std::string home;
  if (status == 0) std::getline(std::ifstream(answer), home);
  return home.empty() ? "/" : home;
}

struct RootCase {
  const char* home;        // null: unset
  const char* orvekRoot;   // null: unset
  const char* homeFolder;  // kPasswdHome: the password database's entry
  const char* root;        // below the expected home folder when it begins with "~"
};

class RootFolderLookup : public testing::TestWithParam<RootCase> {
 protected:
  std::string Expand(const std::string& text, const std::string& passwdHome) const {
    if (text == kPasswdHome) return passwdHome;
    if (text.starts_with("~")) return Expand(GetParam().homeFolder, passwdHome) + text.substr(1);
    return text;
  }

  testsupport::TempRoot scratch_;
};

TEST_P(RootFolderLookup, FollowsTheEnvironment) {
  const std::string passwdHome = PasswdHome(scratch_.Path());
  testsupport::ScopedEnvironment home("HOME", GetParam().home);
  testsupport::ScopedEnvironment root("ORVEK_ROOT", GetParam().orvekRoot);
  EXPECT_EQ(platform::HomeFolder(), Expand(GetParam().homeFolder, passwdHome));
  EXPECT_EQ(platform::OrvekRoot(), Expand(GetParam().root, passwdHome));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, RootFolderLookup,
    testing::Values(RootCase{"/home/ann", nullptr, "/home/ann", "~/.local/share/orvek"},
                    RootCase{nullptr, nullptr, kPasswdHome, "~/.local/share/orvek"},
                    RootCase{"", nullptr, kPasswdHome, "~/.local/share/orvek"},
                    RootCase{"/home/ann", "/srv/orvek", "/home/ann", "/srv/orvek"},
                    RootCase{"/home/ann", "relative/root", "/home/ann", "relative/root"},
                    RootCase{"/home/ann", "", "/home/ann", "~/.local/share/orvek"},
                    RootCase{nullptr, "/srv/orvek", kPasswdHome, "/srv/orvek"},
                    RootCase{"", "", kPasswdHome, "~/.local/share/orvek"}));

// Drive C: and the registry hives lie below one root, whichever setting gives it.
class SharedRoot : public testing::Test {
 protected:
  testsupport::TempRoot scratch_;
};

TEST_F(SharedRoot, DriveCAndRegistryFollowTheHomeFolder) {
  testsupport::ScopedEnvironment home("HOME", scratch_.Path().c_str());
  testsupport::ScopedEnvironment root("ORVEK_ROOT", nullptr);
  const std::string expected = scratch_.Path() + "/.local/share/orvek";
  EXPECT_EQ(platform::DriveCFolder(), expected + "/drive_c");
  EXPECT_TRUE(std::filesystem::is_directory(expected + "/drive_c"));
  EXPECT_EQ(RegistryFolder(), expected + "/registry");
}

TEST_F(SharedRoot, ARelativeRootIsTakenFromTheWorkingFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch_.Path());
  testsupport::ScopedEnvironment root("ORVEK_ROOT", "relative/root");
  EXPECT_EQ(platform::DriveCFolder(), scratch_.Path() + "/relative/root/drive_c");
  EXPECT_EQ(RegistryFolder(), "relative/root/registry");
  std::filesystem::current_path(previous);
}

}  // namespace
