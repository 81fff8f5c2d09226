// Built-in modules registered by the parts of the layer that supply them: found by name through the module
// functions, their exports and message tables, and handles that stay put as more modules arrive.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/system/BuiltinModules.h"
#include "platform/system/Module.h"
#include "platform/system/SystemMessage.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

int Answer() { return 42; }

const char16_t* TestMessages(DWORD id) { return id == 7 ? u"Seven\r\n" : nullptr; }

const platform::BuiltinExport kExports[] = {{"Answer", reinterpret_cast<FARPROC>(&Answer)}};

TEST(BuiltinModulesTest, ARegisteredModuleLoadsByNameWithItsExports) {
  const HMODULE module =
      platform::RegisterBuiltinModule(u"orvektestexports", kExports, std::size(kExports), nullptr, false);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLibraryW(u"C:\\anywhere\\OrvekTestExports.DLL"), module);
  const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "Question"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(u"orvektestexports.dll"), nullptr) << "not resident: only LoadLibraryW finds it";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(platform::RegisterBuiltinModule(u"ORVEKTESTEXPORTS", nullptr, 0, &TestMessages, true), module)
      << "a name keeps its first entry";
  EXPECT_EQ(platform::BuiltinMessageTable(module), nullptr);
}

TEST(BuiltinModulesTest, AResidentModuleAnswersFromItsMessageTable) {
  const HMODULE module = platform::RegisterBuiltinModule(u"orvektestmessages", nullptr, 0, &TestMessages, true);
  EXPECT_EQ(GetModuleHandleW(u"orvektestmessages.dll"), module);
  WCHAR text[32] = {};
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, module, 7, 0, text, 32,
                           nullptr),
            7u);
  EXPECT_EQ(std::u16string(text), u"Seven\r\n");
}

TEST(BuiltinModulesTest, HandlesStayValidAsModulesAreAdded) {
  const HMODULE first =
      platform::RegisterBuiltinModule(u"orvektestfirst", kExports, std::size(kExports), nullptr, false);
  for (int i = 0; i < 64; ++i) {
    const std::u16string name = u"orvektestmore" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    ASSERT_NE(platform::RegisterBuiltinModule(name, nullptr, 0, nullptr, false), nullptr);
  }
  EXPECT_EQ(platform::FindBuiltinModule(u"orvektestfirst"), first);
  EXPECT_NE(GetProcAddress(first, "Answer"), nullptr);
}

TEST(BuiltinModulesTest, TheLayersOwnModulesAreRegistered) {
  const HMODULE icmp = LoadLibraryW(u"icmp.dll");
  ASSERT_NE(icmp, nullptr);
  for (const char* name : {"IcmpCreateFile", "IcmpCloseHandle", "IcmpSendEcho"}) {
    EXPECT_NE(GetProcAddress(icmp, name), nullptr) << name;
  }
  EXPECT_NE(platform::BuiltinMessageTable(GetModuleHandleW(u"wininet.dll")), nullptr);
}

}  // namespace
