#include <gtest/gtest.h>

#include <cstdarg>
#include <iterator>
#include <string>

#include "platform/inet/InternetErrors.h"
#include "platform/system/Module.h"
#include "platform/system/SystemMessage.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// The va_list form, as a C-variadic caller hands its arguments on.
DWORD FormatFromString(DWORD flags, const WCHAR* format, LPWSTR buffer, DWORD size, ...) {
  va_list args;
  va_start(args, size);
  const DWORD result = FormatMessageW(flags | FORMAT_MESSAGE_FROM_STRING, format, 0, 0, buffer, size, &args);
  va_end(args);
  return result;
}

std::u16string Allocated(DWORD flags, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  WCHAR* text = nullptr;
  const DWORD length = FormatMessageW(flags | FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                                      reinterpret_cast<LPWSTR>(&text), 0, &args);
  va_end(args);
  std::u16string result = text != nullptr ? std::u16string(text, length) : u"<failed>";
  LocalFree(text);
  return result;
}

}  // namespace

TEST(FormatMessageW, InsertsTakeTheirFormatsAndAnyOrder) {
  EXPECT_EQ(Allocated(0, u"%1!d! of %2!d! writers agree: %3%!", 4, 5, u"Best"), u"4 of 5 writers agree: Best!");
  EXPECT_EQ(Allocated(0, u"%2 %1 %2", u"a", u"b"), u"b a b");
  EXPECT_EQ(Allocated(0, u"[%1!5s!] [%2!-3d!] [%3!x!]", u"ab", 7, 255u), u"[   ab] [7  ] [ff]");
  EXPECT_EQ(Allocated(0, u"%1!S! %2!I64d! %3!c!", "narrow", -9000000000LL, u'Q'), u"narrow -9000000000 Q");
  EXPECT_EQ(Allocated(0, u"%1!*s!|", 4, u"ab"), u"  ab|");
  EXPECT_EQ(Allocated(0, u"%1!.*s!|%3", 2, u"abcdef", u"next"), u"ab|next");
}

TEST(FormatMessageW, Escapes) {
  EXPECT_EQ(Allocated(0, u"a%%b%nc%td%re%bf%.%!%1", u"x"), u"a%b\r\nc\td\re f.!x");
  EXPECT_EQ(Allocated(0, u"line\r\nnext%0 and more"), u"line\r\nnext");
  EXPECT_EQ(Allocated(0xFF, u"line\r\nnext\nlast"), u"line next last");
}

TEST(FormatMessageW, IgnoredInsertsStayAsTheyAre) {
  WCHAR buffer[64];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, u"%1 and %2!d!%n", 0, 0, buffer,
                           64, nullptr),
            14u);
  EXPECT_EQ(std::u16string(buffer), u"%1 and %2!d!\r\n");
}

TEST(FormatMessageW, ArgumentArray) {
  const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(u"first"), 42, reinterpret_cast<DWORD_PTR>("bytes")};
  WCHAR buffer[64];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, u"%3!S!:%1:%2!u!", 0,
                                      0, buffer, 64, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
  EXPECT_EQ(std::u16string(buffer, length), u"bytes:first:42");
}

TEST(FormatMessageW, CallerBufferMustHoldTheTextAndItsNul) {
  WCHAR buffer[6];
  EXPECT_EQ(FormatFromString(0, u"%1", buffer, 6, u"12345"), 5u);
  EXPECT_EQ(std::u16string(buffer), u"12345");
  SetLastError(0);
  EXPECT_EQ(FormatFromString(0, u"%1", buffer, 5, u"12345"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessageW, BadCallsFail) {
  WCHAR buffer[16];
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, buffer, 16, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"x", 0, 0, nullptr, 16, nullptr), 0u);
  EXPECT_EQ(FormatFromString(0, u"%1!s", buffer, 16, u"unclosed"), 0u);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, nullptr, 0, 0, buffer, 16, nullptr), 0u);
}

TEST(FormatMessageW, ResultsPastTheCapFail) {
  const std::u16string huge(70000, u'x');
  EXPECT_EQ(Allocated(0, u"%1", huge.c_str()), u"<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

struct SystemRow {
  DWORD code;
  const char16_t* text;
};

class FormatMessageFromSystem : public ::testing::TestWithParam<SystemRow> {};

TEST_P(FormatMessageFromSystem, EnglishTextWithLineEnd) {
  const SystemRow row = GetParam();
  WCHAR* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, row.code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, length), row.text);
  LocalFree(text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FormatMessageFromSystem,
    ::testing::Values(SystemRow{ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
                      SystemRow{ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
                      SystemRow{ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
                      SystemRow{ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application.\r\n"},
                      SystemRow{static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)),
                                u"The system cannot find the path specified.\r\n"},
                      SystemRow{static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported\r\n"}));

TEST(FormatMessageFromSystem, EveryDeclaredWin32ErrorHasText) {
  for (DWORD code : {ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_NOT_ENOUGH_MEMORY, ERROR_SHARING_VIOLATION,
                     ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_CANCELLED, ERROR_TIMEOUT, ERROR_KEY_DELETED}) {
    WCHAR buffer[512];
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, 512,
                             nullptr),
              2u)
        << code;
  }
}

TEST(FormatMessageFromSystem, UnknownCodeAndLanguage) {
  WCHAR buffer[64];
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x2FFFF, 0, buffer, 64, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, MAKELANGID(0x07, 0x01), buffer, 64,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
  EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, MAKELANGID(0x09, 0x01), buffer, 64,
                           nullptr),
            0u);
}

struct ModuleMessageRow {
  const char* name;
  DWORD flags;
  bool wininet;  // the WinINet module as source, else no module
  DWORD code;
  const char16_t* text;  // null: the call fails with error
  DWORD error;
};

const DWORD kFromModule = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;
const DWORD kFromModuleOrSystem = kFromModule | FORMAT_MESSAGE_FROM_SYSTEM;

const ModuleMessageRow kModuleMessageRows[] = {
    {"internet text", kFromModule, true, ERROR_INTERNET_TIMEOUT, u"The operation timed out\r\n", 0},
    {"last internet code", kFromModule, true, ERROR_INTERNET_DECODING_FAILED,
     u"The content of the answer could not be decoded\r\n", 0},
    {"gap in the internet codes", kFromModule, true, 12035, nullptr, ERROR_MR_MID_NOT_FOUND},
    {"system code of the module alone", kFromModule, true, ERROR_ACCESS_DENIED, nullptr, ERROR_MR_MID_NOT_FOUND},
    {"system after the module", kFromModuleOrSystem, true, ERROR_ACCESS_DENIED, u"Access is denied.\r\n", 0},
    {"module before the system", kFromModuleOrSystem, true, ERROR_HTTP_HEADER_NOT_FOUND,
     u"The requested header was not found\r\n", 0},
    {"no module", kFromModule, false, ERROR_INTERNET_TIMEOUT, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
    {"no module, then the system", kFromModuleOrSystem, false, ERROR_FILE_NOT_FOUND,
     u"The system cannot find the file specified.\r\n", 0},
    {"internet code from the system", FORMAT_MESSAGE_FROM_SYSTEM, false, ERROR_INTERNET_TIMEOUT, nullptr,
     ERROR_MR_MID_NOT_FOUND},
};

TEST(FormatMessageFromModule, TheWinInetModuleHasTheInternetTexts) {
  const HMODULE wininet = GetModuleHandleW(u"wininet.dll");
  ASSERT_NE(wininet, nullptr);
  for (const ModuleMessageRow& row : kModuleMessageRows) {
    WCHAR buffer[256];
    SetLastError(0);
    const DWORD length =
        FormatMessageW(row.flags, row.wininet ? wininet : nullptr, row.code, 0, buffer, std::size(buffer), nullptr);
    if (row.text == nullptr) {
      EXPECT_EQ(length, 0u) << row.name;
      EXPECT_EQ(GetLastError(), row.error) << row.name;
    } else {
      EXPECT_EQ(std::u16string(buffer, length), row.text) << row.name;
    }
  }
}

TEST(FormatMessageFromModule, EveryInternetTextComesFromTheModule) {
  const HMODULE wininet = GetModuleHandleW(u"WinINet");
  for (DWORD code = INTERNET_ERROR_BASE; code <= INTERNET_ERROR_LAST; ++code) {
    WCHAR buffer[256];
    const DWORD length = FormatMessageW(kFromModule, wininet, code, 0, buffer, std::size(buffer), nullptr);
    const LPCWSTR text = platform::inet::InternetErrorMessage(code);
    EXPECT_EQ(std::u16string(buffer, length), text != nullptr ? std::u16string(text) : std::u16string()) << code;
  }
}

TEST(FormatMessageFromModule, LoadingTheWinInetModuleGivesTheSameHandle) {
  const HMODULE loaded = LoadLibraryW(u"WININET.DLL");
  EXPECT_EQ(loaded, GetModuleHandleW(u"wininet.dll"));
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_EQ(GetModuleHandleW(u"icmp.dll"), nullptr);
  WCHAR buffer[64];
  EXPECT_EQ(FormatMessageW(kFromModule, loaded, ERROR_INTERNET_TIMEOUT, MAKELANGID(0x07, 0x01), buffer, 64, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST(LocalAlloc, ZeroInitAndFree) {
  auto* bytes = static_cast<unsigned char*>(LocalAlloc(LPTR, 32));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(LocalFree(bytes), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}
