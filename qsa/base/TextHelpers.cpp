#include "qsa/base/TextHelpers.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/types/Guid.h"

int PrepareBufferForString(WCHAR* field, int fieldSize, const CString& text) {
  if (field == nullptr || text.IsEmpty() || fieldSize <= 0) return 0;
  std::memset(field, 0, static_cast<size_t>(fieldSize));
  return std::max(0, std::min(fieldSize / 2 - 1, text.GetLength() + 1));
}

CString CreateGuidString() {
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return CString();
  return FormatGuidString(guid);
}

CString FormatGuidString(const GUID& guid) {
  const auto littleEndian = [&](int first) {
    return static_cast<DWORD>(guid.Data4[first]) | static_cast<DWORD>(guid.Data4[first + 1]) << 8 |
           static_cast<DWORD>(guid.Data4[first + 2]) << 16 | static_cast<DWORD>(guid.Data4[first + 3]) << 24;
  };
  CString text;
  text.Format(u"%08lx-%04lx-%04lx-%08lx%08lx", static_cast<DWORD>(guid.Data1), static_cast<DWORD>(guid.Data2),
              static_cast<DWORD>(guid.Data3), littleEndian(0), littleEndian(4));
  return text;
}

CString AbbreviateString(const CString& text, const CString& ellipsis, UINT maximum, int position) {
  if (text.IsEmpty() || ellipsis.IsEmpty() || maximum == 0 || maximum > INT_MAX || position < 0) return CString();
  const int length = static_cast<int>(maximum);
  const int ellipsisLength = ellipsis.GetLength();
  if (length < ellipsisLength) return CString();
  if (text.GetLength() < length) return text;
  switch (position) {
    case ABBREVIATE_START:
      return ellipsis + text.Right(length - ellipsisLength);
    case ABBREVIATE_END:
      return text.Left(length - ellipsisLength) + ellipsis;
    case ABBREVIATE_MIDDLE: {
      const int left = length / 2 - ellipsisLength / 2;
      return text.Left(left) + ellipsis + text.Right(length - left - ellipsisLength);
    }
    default:
      return text.Left(length);
  }
}
