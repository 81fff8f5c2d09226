// Texts of error codes: the system's as it gives them, the Internet layer's message table without line ends, and the
// fallback text.
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/InternetErrors.h"
#include "platform/types/WideString.h"
#include "qsa/base/InternetErrorText.h"

namespace {

std::string Text(const CString& text) { return Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

TEST(SystemErrorMessage, SystemTextKeepsItsLineEndAndOthersAreEmpty) {
  const struct {
    DWORD code;
    const char* text;
  } rows[] = {{ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
              {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
              {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.\r\n"},
              {ERROR_INTERNET_TIMEOUT, ""},
              {0x2FFFF, ""}};
  for (const auto& row : rows) EXPECT_EQ(Text(GetSystemErrorMessage(row.code)), row.text) << row.code;
}

TEST(InternetErrorText, TableTextsLoseTheirLineEnds) {
  const struct {
    DWORD code;
    const char* text;
  } rows[] = {{ERROR_INTERNET_TIMEOUT, "The operation timed out"},
              {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
              {ERROR_INTERNET_CANNOT_CONNECT, "A connection with the server could not be established"},
              {ERROR_INTERNET_DISCONNECTED, "The computer is disconnected from the network"},
              {ERROR_HTTP_HEADER_NOT_FOUND, "The requested header was not found"}};
  for (const auto& row : rows) {
    ASSERT_NE(FindInternetErrorMessage(row.code), nullptr) << row.code;
    EXPECT_TRUE(std::u16string_view(FindInternetErrorMessage(row.code)).ends_with(u"\r\n")) << row.code;
    EXPECT_EQ(Text(GetWinInetErrorText(row.code)), row.text) << row.code;
  }
}

TEST(InternetErrorText, EveryCodeOfTheLayerHasAText) {
  for (DWORD code = INTERNET_ERROR_BASE + 1; code <= INTERNET_ERROR_LAST; ++code) {
    const LPCWSTR message = FindInternetErrorMessage(code);
    if (message == nullptr) continue;
    const CString text = GetWinInetErrorText(code);
    EXPECT_FALSE(text.IsEmpty()) << code;
    EXPECT_EQ(text.Find(u'\r'), -1) << code;
    EXPECT_EQ(text.Find(u'\n'), -1) << code;
  }
  for (const DWORD code : {ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_SEC_CERT_CN_INVALID,
                           ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, ERROR_HTTP_REDIRECT_FAILED,
                           ERROR_INTERNET_DECODING_FAILED}) {
    EXPECT_NE(FindInternetErrorMessage(code), nullptr) << code;
  }
}

TEST(InternetErrorText, CodesWithoutTextGetTheNumberedFallback) {
  const struct {
    DWORD code;
    const char* text;
  } rows[] = {{12345, "WinINet error: 12345"}, {0, "WinINet error: 0"}, {12035, "WinINet error: 12035"},
              {ERROR_FILE_NOT_FOUND, "WinINet error: 2"}};
  for (const auto& row : rows) {
    EXPECT_EQ(FindInternetErrorMessage(row.code), nullptr) << row.code;
    EXPECT_EQ(Text(GetWinInetErrorText(row.code)), row.text);
  }
}

}  // namespace
