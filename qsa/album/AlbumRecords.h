// The host's fixed records of folders, albums and media items (declared with the host boundary) and the copying of
// texts into and out of their fields.
#pragma once

#include "orvekqsa/AlbumRecords.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The records are packed: their fields are read and written by value, never bound to references or pointers of
// their own type, which would be misaligned.

// Copies text into a record field of N characters: zero-filled first, cut to N - 1 characters.
template <size_t N>
void CopyRecordText(WCHAR (&field)[N], const WCHAR* text, int length) {
  for (WCHAR& c : field) c = 0;
  const size_t count = length < 0 ? 0 : static_cast<size_t>(length) < N - 1 ? static_cast<size_t>(length) : N - 1;
  for (size_t i = 0; i < count; ++i) field[i] = text[i];
}

// The text of a record field of N characters: up to its first zero, at most N characters.
template <size_t N>
CString RecordText(const WCHAR (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return CString(field, static_cast<int>(length));
}

// CopyRecordText of a whole string.
template <size_t N>
void CopyRecordText(WCHAR (&field)[N], const CString& text) {
  CopyRecordText(field, text.GetString(), text.GetLength());
}
