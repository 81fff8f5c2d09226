#include "platform/system/SystemMessage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/BuiltinModules.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WinFormat.h"

namespace {

using winfmt::FormatArg;

// Longest result the formatter hands out, in bytes, as on Windows.
constexpr size_t kMaxMessageBytes = 128 * 1024;
constexpr int kMaxInsertNumber = 99;
constexpr WORD kLangEnglish = 0x09;

struct SystemText {
  DWORD code;
  const char16_t* text;
};

// The English system texts of the error codes the layer reports; each ends with "\r\n" as the system's do.
constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_INVALID_DRIVE, u"The system cannot find the drive specified.\r\n"},
    {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive.\r\n"},
    {ERROR_NO_MORE_FILES, u"There are no more files.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_HANDLE_EOF, u"Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, u"The network path was not found.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, u"The pipe has been ended.\r\n"},
    {ERROR_BUFFER_OVERFLOW, u"The file name is too long.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_NEGATIVE_SEEK, u"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_BAD_EXE_FORMAT, u"%1 is not a valid Win32 application.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, u"The filename or extension is too long.\r\n"},
    {ERROR_FILE_TOO_LARGE, u"The file size exceeds the limit allowed and cannot be saved.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_DIRECTORY, u"The directory name is invalid.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     u"The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_INVALID_ADDRESS, u"Attempt to access invalid address.\r\n"},
    {ERROR_OPERATION_ABORTED,
     u"The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {ERROR_NOACCESS, u"Invalid access to memory location.\r\n"},
    {ERROR_INVALID_FLAGS, u"Invalid flags.\r\n"},
    {ERROR_BADDB, u"The configuration registry database is corrupt.\r\n"},
    {ERROR_BADKEY, u"The configuration registry key is invalid.\r\n"},
    {ERROR_CANTOPEN, u"The configuration registry key could not be opened.\r\n"},
    {ERROR_CANTREAD, u"The configuration registry key could not be read.\r\n"},
    {ERROR_CANTWRITE, u"The configuration registry key could not be written.\r\n"},
    {ERROR_REGISTRY_IO_FAILED,
     u"An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write out, "
     u"or flush, one of the files that contain the system's image of the registry.\r\n"},
    {ERROR_KEY_DELETED, u"Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {ERROR_CANCELLED, u"The operation was canceled by the user.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle.\r\n"},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired.\r\n"},
    {ERROR_DATATYPE_MISMATCH, u"Data supplied is of wrong type.\r\n"},
    {ERROR_UNSUPPORTED_TYPE, u"Data of this type is not supported.\r\n"},
    {ERROR_RESOURCE_DATA_NOT_FOUND, u"The specified image file did not contain a resource section.\r\n"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, u"The specified resource type cannot be found in the image file.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND, u"The specified resource language ID cannot be found in the image file.\r\n"},
    {static_cast<DWORD>(E_NOTIMPL), u"Not implemented\r\n"},
    {static_cast<DWORD>(E_NOINTERFACE), u"No such interface supported\r\n"},
    {static_cast<DWORD>(E_POINTER), u"Invalid pointer\r\n"},
    {static_cast<DWORD>(E_ABORT), u"Operation aborted\r\n"},
    {static_cast<DWORD>(E_FAIL), u"Unspecified error\r\n"},
    {static_cast<DWORD>(E_UNEXPECTED), u"Catastrophic failure\r\n"},
    {static_cast<DWORD>(CLASS_E_NOAGGREGATION), u"Class does not support aggregation (or class object is remote)\r\n"},
    {static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE), u"ClassFactory cannot supply requested class\r\n"},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), u"Class not registered\r\n"},
    {static_cast<DWORD>(CO_E_CLASSSTRING), u"Invalid class string\r\n"},
    {static_cast<DWORD>(STG_E_INVALIDFUNCTION), u"Unable to perform requested operation.\r\n"},
    {static_cast<DWORD>(STG_E_INSUFFICIENTMEMORY),
     u"There is insufficient memory available to complete operation.\r\n"},
    {static_cast<DWORD>(STG_E_INVALIDPOINTER), u"Invalid pointer error.\r\n"},
    {static_cast<DWORD>(STG_E_WRITEFAULT), u"A disk error occurred during a write operation.\r\n"},
    {static_cast<DWORD>(STG_E_READFAULT), u"A disk error occurred during a read operation.\r\n"},
    {static_cast<DWORD>(STG_E_INVALIDPARAMETER), u"The parameter is incorrect.\r\n"},
    {static_cast<DWORD>(STG_E_MEDIUMFULL), u"There is insufficient disk space to complete operation.\r\n"},
    {static_cast<DWORD>(STG_E_INVALIDFLAG), u"Invalid flag error.\r\n"},
};

// A Win32 error wrapped in an HRESULT has the text of the error itself.
const char16_t* FindSystemText(DWORD code) {
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code == code) return entry.text;
  }
  if ((code & 0x80000000u) != 0 && HRESULT_FACILITY(code) == FACILITY_WIN32) return FindSystemText(HRESULT_CODE(code));
  return nullptr;
}

bool IsAvailableLanguage(DWORD languageId) {
  const WORD primary = PRIMARYLANGID(LOWORD(languageId));
  return primary == LANG_NEUTRAL || primary == kLangEnglish;
}

// The kind of argument an insert position takes.
enum class Slot { Unused, Int, Int64, Unsigned, Unsigned64, Wide, Narrow, Double, Pointer };

Slot SlotOfConversion(const std::u16string& spec) {
  if (spec.empty()) return Slot::Pointer;
  const char16_t letter = spec.back();
  const bool int64 = spec.find(u"I64") != std::u16string::npos || spec.find(u"ll") != std::u16string::npos;
  const bool narrowPrefix = spec.find(u'h') != std::u16string::npos;
  const bool widePrefix = spec.find(u'l') != std::u16string::npos || spec.find(u'w') != std::u16string::npos;
  switch (letter) {
    case u'd':
    case u'i':
    case u'c':
    case u'C':
      return int64 ? Slot::Int64 : Slot::Int;
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      return int64 ? Slot::Unsigned64 : Slot::Unsigned;
    case u's':
      return narrowPrefix ? Slot::Narrow : Slot::Wide;
    case u'S':
      return widePrefix ? Slot::Wide : Slot::Narrow;
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      return Slot::Double;
    default:
      return Slot::Pointer;
  }
}

// One insert sequence: "%" and its number, then an optional "!format!".
struct Insert {
  int number = 0;
  std::u16string spec = u"s";
  size_t length = 0;
};

// Reads the insert at text (just behind the "%"); false when the sequence is malformed.
bool ParseInsert(const char16_t* text, Insert& insert) {
  size_t i = 0;
  while (text[i] >= u'0' && text[i] <= u'9' && i < 2) insert.number = insert.number * 10 + (text[i++] - u'0');
  if (insert.number < 1 || insert.number > kMaxInsertNumber) return false;
  if (text[i] == u'!') {
    const char16_t* close =
        std::char_traits<char16_t>::find(text + i + 1, std::char_traits<char16_t>::length(text + i + 1), u'!');
    if (close == nullptr) return false;
    insert.spec.assign(text + i + 1, close);
    i = static_cast<size_t>(close - text) + 1;
  }
  insert.length = i;
  return !insert.spec.empty();
}

int StarsOf(const std::u16string& spec) { return static_cast<int>(std::count(spec.begin(), spec.end(), u'*')); }

// Every insert of the text in order; false when one is malformed.
bool CollectInserts(const char16_t* text, std::vector<Insert>& inserts) {
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p != u'%') continue;
    if (p[1] == 0 || p[1] == u'0') break;
    if (p[1] < u'1' || p[1] > u'9') {
      ++p;
      continue;
    }
    Insert insert;
    if (!ParseInsert(p + 1, insert)) return false;
    inserts.push_back(insert);
    p += insert.length;
  }
  return true;
}

FormatArg ArgFromValue(Slot slot, long long integer, const void* pointer, double real) {
  FormatArg arg;
  switch (slot) {
    case Slot::Int:
    case Slot::Int64:
      arg.kind = FormatArg::Kind::Signed;
      arg.s = integer;
      break;
    case Slot::Unsigned:
    case Slot::Unsigned64:
      arg.kind = FormatArg::Kind::Unsigned;
      arg.u = static_cast<unsigned long long>(integer);
      break;
    case Slot::Wide:
      arg.kind = FormatArg::Kind::WideString;
      arg.ws = static_cast<const char16_t*>(pointer);
      break;
    case Slot::Narrow:
      arg.kind = FormatArg::Kind::NarrowString;
      arg.ns = static_cast<const char*>(pointer);
      break;
    case Slot::Double:
      arg.kind = FormatArg::Kind::Double;
      arg.d = real;
      break;
    case Slot::Unused:
    case Slot::Pointer:
      arg.kind = FormatArg::Kind::Pointer;
      arg.p = pointer;
      break;
  }
  return arg;
}

FormatArg ReadVaArg(Slot slot, va_list& args) {
  switch (slot) {
    case Slot::Int:
      return ArgFromValue(slot, va_arg(args, int), nullptr, 0.0);
    case Slot::Unsigned:
      return ArgFromValue(slot, va_arg(args, unsigned int), nullptr, 0.0);
    case Slot::Int64:
    case Slot::Unsigned64:
      return ArgFromValue(slot, va_arg(args, long long), nullptr, 0.0);
    case Slot::Double:
      return ArgFromValue(slot, 0, nullptr, va_arg(args, double));
    default:
      return ArgFromValue(slot, 0, va_arg(args, const void*), 0.0);
  }
}

FormatArg ReadArrayArg(Slot slot, DWORD_PTR value) {
  switch (slot) {
    case Slot::Int:
      return ArgFromValue(slot, static_cast<int32_t>(value), nullptr, 0.0);
    case Slot::Unsigned:
      return ArgFromValue(slot, static_cast<uint32_t>(value), nullptr, 0.0);
    case Slot::Int64:
    case Slot::Unsigned64:
      return ArgFromValue(slot, static_cast<long long>(value), nullptr, 0.0);
    case Slot::Double: {
      double real;
      std::memcpy(&real, &value, sizeof real);
      return ArgFromValue(slot, 0, nullptr, real);
    }
    default:
      return ArgFromValue(slot, 0, reinterpret_cast<const void*>(value), 0.0);
  }
}

// The argument of every insert number, read in number order with the kind its inserts give it; a "*" of an insert
// takes the numbers after the insert's own.
std::vector<FormatArg> ReadArguments(const std::vector<Insert>& inserts, bool argumentArray, va_list* arguments) {
  std::vector<Slot> slots(1, Slot::Unused);
  for (const Insert& insert : inserts) {
    const int stars = StarsOf(insert.spec);
    const size_t last = static_cast<size_t>(insert.number + stars);
    if (slots.size() <= last) slots.resize(last + 1, Slot::Unused);
    for (int i = 0; i < stars; ++i) {
      Slot& slot = slots[static_cast<size_t>(insert.number + i)];
      if (slot == Slot::Unused) slot = Slot::Int;
    }
    if (slots[last] == Slot::Unused) slots[last] = SlotOfConversion(insert.spec);
  }
  std::vector<FormatArg> values(slots.size());
  if (argumentArray) {
    const auto* array = reinterpret_cast<const DWORD_PTR*>(arguments);
    for (size_t n = 1; n < slots.size(); ++n) values[n] = ReadArrayArg(slots[n], array[n - 1]);
    return values;
  }
  va_list args;
  va_copy(args, *arguments);
  for (size_t n = 1; n < slots.size(); ++n) values[n] = ReadVaArg(slots[n], args);
  va_end(args);
  return values;
}

std::u16string FormatInsert(const Insert& insert, const std::vector<FormatArg>& values) {
  const std::u16string format = u"%" + insert.spec;
  const size_t count = static_cast<size_t>(StarsOf(insert.spec)) + 1;
  winfmt::TypedArgSource source(values.data() + insert.number, count);
  return winfmt::FormatW(format.c_str(), source);
}

// Expands the escapes and inserts of a message text; ignoring inserts copies them unchanged.
std::u16string Expand(const char16_t* text, const std::vector<Insert>& inserts, const std::vector<FormatArg>& values,
                      bool ignoreInserts, bool keepLineBreaks) {
  std::u16string out;
  size_t insertIndex = 0;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p != u'%') {
      if (!keepLineBreaks && (*p == u'\r' || *p == u'\n')) {
        if (*p == u'\r' && p[1] == u'\n') ++p;
        out += u' ';
      } else {
        out += *p;
      }
      continue;
    }
    const char16_t next = p[1];
    if (next == 0 || next == u'0') break;
    if (next >= u'1' && next <= u'9') {
      if (ignoreInserts) {
        out += u'%';
        continue;
      }
      const Insert& insert = inserts[insertIndex++];
      out += FormatInsert(insert, values);
      p += insert.length;
      continue;
    }
    ++p;
    switch (next) {
      case u'n':
        out += u"\r\n";
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'b':
        out += u' ';
        break;
      default:
        out += next;
        break;
    }
  }
  return out;
}

DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The message definition the flags name, or null with the error to report.
const char16_t* MessageSource(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, DWORD& error) {
  if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0) {
    error = ERROR_INVALID_PARAMETER;
    return static_cast<const char16_t*>(source);
  }
  // Of the modules only the built-in ones with a message table have messages; the module is asked before the system.
  const bool fromModule = (flags & FORMAT_MESSAGE_FROM_HMODULE) != 0;
  const bool fromSystem = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0;
  const platform::MessageTable table =
      fromModule ? platform::BuiltinMessageTable(static_cast<HMODULE>(const_cast<void*>(source))) : nullptr;
  if (!fromSystem && table == nullptr) {
    error = fromModule ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (!IsAvailableLanguage(languageId)) {
    error = ERROR_RESOURCE_LANG_NOT_FOUND;
    return nullptr;
  }
  error = ERROR_MR_MID_NOT_FOUND;
  const char16_t* text = table != nullptr ? table(messageId) : nullptr;
  return text != nullptr || !fromSystem ? text : FindSystemText(messageId);
}

DWORD StoreResult(const std::u16string& text, DWORD flags, LPWSTR buffer, DWORD size) {
  if (text.size() * sizeof(WCHAR) > kMaxMessageBytes) return Fail(ERROR_MORE_DATA);
  const size_t needed = text.size() + 1;
  WCHAR* target = buffer;
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
    target = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, std::max<size_t>(needed, size) * sizeof(WCHAR)));
    if (target == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *reinterpret_cast<LPWSTR*>(buffer) = target;
  } else if (needed > size) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(target, text.c_str(), needed * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  void* memory =
      (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, bytes != 0 ? bytes : 1) : std::malloc(bytes != 0 ? bytes : 1);
  if (memory == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

HLOCAL LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments) {
  if (buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) *reinterpret_cast<LPWSTR*>(buffer) = nullptr;
  DWORD error = 0;
  const char16_t* text = MessageSource(flags, source, messageId, languageId, error);
  if (text == nullptr) return Fail(error);
  const bool keepLineBreaks = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == 0;
  const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  std::vector<Insert> inserts;
  std::vector<FormatArg> values;
  if (!ignoreInserts) {
    if (!CollectInserts(text, inserts)) return Fail(ERROR_INVALID_PARAMETER);
    if (!inserts.empty() && arguments == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    if (!inserts.empty()) values = ReadArguments(inserts, (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0, arguments);
  }
  return StoreResult(Expand(text, inserts, values, ignoreInserts, keepLineBreaks), flags, buffer, size);
}
