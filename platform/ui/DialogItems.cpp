/*
 * Reaches a dialog's controls by id and converts between their texts and numbers. The control is
 * looked up anew in each call and then handled with the ordinary text and message functions, so
 * nothing is kept in between. ReadNumber does the parsing for GetDlgItemInt, whose *translated
 * tells a real 0 from a failure.
 */
#include "platform/ui/DialogItems.h"

#include <climits>
#include <string>

#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// The number a text stands for, or false.
bool ReadNumber(const std::u16string& text, bool isSigned, UINT* value) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  // The minus must stand directly before the digits. When reading unsigned it is left in place,
  // and the text fails for want of a digit there; a plus sign fails in both modes.
  const bool negative = isSigned && at < text.size() && text[at] == u'-';
  if (negative) ++at;
  const size_t firstDigit = at;
  unsigned long long magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - u'0');
    // Checking after each digit keeps the magnitude at or below UINT_MAX before the next
    // multiplication, so the 64-bit value cannot wrap however long the text is.
    if (magnitude > UINT_MAX) return false;
  }
  if (at == firstDigit) return false;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at != text.size()) return false;
  if (isSigned) {
    // The negative side reaches one further: -2147483648 is taken, 2147483648 is not.
    const unsigned long long limit = negative ? 1ULL + INT_MAX : static_cast<unsigned long long>(INT_MAX);
    if (magnitude > limit) return false;
    const long long signedValue = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    *value = static_cast<UINT>(static_cast<INT>(signedValue));
    return true;
  }
  *value = static_cast<UINT>(magnitude);
  return true;
}

}  // namespace

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr && SetWindowTextW(control, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int room) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) {
    if (buffer != nullptr && room > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(control, buffer, room));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits give different texts: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  const std::string digits =
      isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(static_cast<unsigned long>(value));
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // Set first, so that each early return below already reports failure.
  if (translated != nullptr) *translated = FALSE;
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return 0;
  // Holds the 64 allowed characters, one more and the terminating null. A longer text then comes
  // back with length 65 and is refused, instead of its first 64 characters passing for the number.
  WCHAR buffer[platform::kMaxDialogNumberChars + 2] = {};
  const int length = GetWindowTextW(control, buffer, platform::kMaxDialogNumberChars + 2);
  UINT value = 0;
  if (length > platform::kMaxDialogNumberChars || !ReadNumber(std::u16string(buffer, length), isSigned, &value)) {
    return 0;
  }
  if (translated != nullptr) *translated = TRUE;
  return value;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, wParam, lParam) : 0;
}
