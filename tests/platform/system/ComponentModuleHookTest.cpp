// The component module the component names through the hook: a stack of modules, and what follows it (the null
// module of the resource functions, the instance handle, the application's module name, the folder LoadLibraryW
// searches).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CWinApp.h"
#include "platform/system/LinuxHooks.h"
#include "platform/system/Module.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

using MathFunction = double (*)(double);

// The math library stands in for a component: a real module in a folder other than the program's.
HMODULE MathModule() {
  HMODULE module = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(static_cast<MathFunction>(&::cos)), &module));
  return module;
}

// Sets a component module for the scope of a test.
class ScopedComponent {
 public:
  explicit ScopedComponent(HMODULE module) : m_module(module) { platform::hooks::SetComponentModule(module); }
  ~ScopedComponent() { platform::hooks::ClearComponentModule(m_module); }
  ScopedComponent(const ScopedComponent&) = delete;
  ScopedComponent& operator=(const ScopedComponent&) = delete;

 private:
  HMODULE m_module;
};

TEST(ComponentModuleHookTest, WithoutOneTheComponentIsTheProgram) {
  EXPECT_EQ(platform::ComponentModule(), GetModuleHandleW(nullptr));
  EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleW(nullptr));
}

TEST(ComponentModuleHookTest, TheLastSetAnswersAndClearingRemovesThatModuleWhereverItStands) {
  const HMODULE math = MathModule();
  const HMODULE program = GetModuleHandleW(nullptr);
  platform::hooks::SetComponentModule(math);
  EXPECT_EQ(platform::ComponentModule(), math);
  platform::hooks::SetComponentModule(program);
  EXPECT_EQ(platform::ComponentModule(), program);
  platform::hooks::ClearComponentModule(math);
  EXPECT_EQ(platform::ComponentModule(), program) << "the module set first leaves from below";
  platform::hooks::SetComponentModule(math);
  platform::hooks::ClearComponentModule(math);
  EXPECT_EQ(platform::ComponentModule(), program);
  platform::hooks::ClearComponentModule(math);
  EXPECT_EQ(platform::ComponentModule(), program) << "clearing a module not set changes nothing";
  platform::hooks::ClearComponentModule(program);
  EXPECT_EQ(platform::ComponentModule(), program) << "none left: the program";
}

TEST(ComponentModuleHookTest, NullModuleResourcesAreTheComponentsTable) {
  static const WCHAR kBlock[] = {0, 5, u'H', u'e', u'l', u'l', u'o'};
  const platform::hooks::ResourceEntry entries[] = {
      {{nullptr, 6}, {nullptr, 1}, 0x0409, kBlock, sizeof kBlock},
  };
  const HMODULE math = MathModule();
  platform::hooks::RegisterResourceTable(math, entries, std::size(entries));
  {
    const ScopedComponent component(math);
    WCHAR text[16] = {};
    EXPECT_EQ(LoadStringW(nullptr, 1, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"Hello");
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(found, FindResourceW(math, MAKEINTRESOURCEW(1), RT_STRING));
  }
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr) << "the program has no table";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  platform::hooks::UnregisterResourceTable(math);
}

TEST(ComponentModuleHookTest, InstanceHandleAndApplicationNameAreTheComponents) {
  const HMODULE math = MathModule();
  const ScopedComponent component(math);
  EXPECT_EQ(AfxGetInstanceHandle(), math);
  const CWinApp app;
  EXPECT_EQ(std::u16string(app.m_pszExeName), u"libm.so");
}

TEST(ComponentModuleHookTest, LoadLibrarySearchesTheComponentsFolder) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"libm.so.6."), nullptr) << "not beside the program";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  const HMODULE math = MathModule();
  const ScopedComponent component(math);
  const HMODULE loaded = LoadLibraryW(u"libm.so.6.");
  EXPECT_EQ(loaded, math);
  if (loaded != nullptr) {
    EXPECT_TRUE(FreeLibrary(loaded));
  }
}

}  // namespace
