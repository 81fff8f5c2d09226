// The component's registry wrapper: values of any type read into a CRegistryBuffer, 32-bit numbers and strings read
// and written, values and whole key trees deleted, and key trees walked with a callback for each value and subkey.
#pragma once

#include <memory>

#include "platform/mfc/CString.h"
#include "platform/registry/Registry.h"
#include "platform/types/BaseTypes.h"

// One registry value's data and type. The buffer owns its block; replacing the data frees the old block first.
class CRegistryBuffer {
 public:
  CRegistryBuffer();
  ~CRegistryBuffer();
  CRegistryBuffer(const CRegistryBuffer&) = delete;
  CRegistryBuffer& operator=(const CRegistryBuffer&) = delete;

  // Stores the text with its terminator ((length + 1) x 2 bytes; a null text as an empty one), type REG_SZ.
  void SetString(const WCHAR* text);
  // Replaces the data by a zero-filled block of size bytes, type unset; null (and the buffer empty) when the block
  // cannot be had or size passes the registry's cap on value data.
  BYTE* Allocate(DWORD size);
  // Frees the data: empty, size 0, type unset.
  void Free();

  BYTE* GetData() const { return m_data.get(); }
  DWORD GetSize() const { return m_size; }
  DWORD GetType() const { return m_type; }
  // The bytes the block has room for, which a read may fill.
  DWORD GetCapacity() const { return m_capacity; }
  // After a read into the block: the bytes read (at most the capacity) and the value's type.
  void SetRead(DWORD size, DWORD type);

  // REG_SZ, REG_EXPAND_SZ and REG_LINK hold text.
  BOOL IsString() const;
  // The text up to its first terminator, read no further than the data's size, so a string stored without its
  // terminator gives exactly its characters (an odd last byte is not a character).
  CString GetText() const;

 private:
  std::unique_ptr<BYTE[]> m_data;
  DWORD m_size = 0;
  DWORD m_capacity = 0;
  DWORD m_type = REG_NONE;
};

// Reads and writes below one root key; the base of classes that walk key trees through the two callbacks.
class CRegistry {
 public:
  // What EnumerateKey reports: values, subkeys, or both.
  enum { ENUM_VALUES = 1, ENUM_KEYS = 2 };
  // Called by QueryValueEx between the size query and the read, so a test can change the value in between.
  using ValueReadHook = void (*)(HKEY key, LPCWSTR valueName);

  explicit CRegistry(HKEY root);
  virtual ~CRegistry();

  // Called for each value of a walk; FALSE stops it. The base answers FALSE.
  virtual BOOL OnEnumValue(LPCWSTR keyPath, LPCWSTR valueName, CRegistryBuffer& value, WORD depth);
  // Called for each subkey before the walk enters it; FALSE stops it. The base answers FALSE.
  virtual BOOL OnEnumKey(LPCWSTR subKeyName, WORD depth);

  // Reads root\subKey's value (opened with KEY_READ | accessFlags) into buffer with its type. A value that grows
  // between the size query and the read is read again with its new size, up to a few times. FALSE leaves the
  // buffer empty.
  static BOOL QueryValueEx(LPCWSTR subKey, LPCWSTR valueName, CRegistryBuffer& buffer, HKEY root, DWORD accessFlags);
  BOOL QueryValue(LPCWSTR subKey, LPCWSTR valueName, CRegistryBuffer& buffer);
  // A REG_DWORD or REG_DWORD_BIG_ENDIAN value of at least 4 bytes, its first 4 bytes read as little-endian.
  BOOL ReadDword(LPCWSTR subKey, LPCWSTR valueName, DWORD& value);
  // A REG_SZ, REG_EXPAND_SZ or REG_LINK value up to its first terminator; references are not expanded.
  BOOL ReadString(LPCWSTR subKey, LPCWSTR valueName, CString& value);
  // Create the key when needed (KEY_WRITE, without the access flags) and write a REG_DWORD or REG_SZ value.
  BOOL WriteDword(LPCWSTR subKey, LPCWSTR valueName, const DWORD* value);
  BOOL WriteString(LPCWSTR subKey, LPCWSTR valueName, LPCWSTR text);
  BOOL Delete(LPCWSTR subKey, LPCWSTR valueName);
  // With a value name deletes that value; without one the key with all its subkeys, deepest first.
  static BOOL DeleteKeyOrValue(LPCWSTR subKey, LPCWSTR valueName, HKEY root);
  // Walks the open key depth-first: its values (what & ENUM_VALUES), then each subkey (OnEnumKey when
  // what & ENUM_KEYS) and the subkey's tree with keyPath + "\" + name and depth + 1. TRUE when the walk ran to its
  // end. The key stays open: it belongs to the caller.
  BOOL EnumerateKey(LPCWSTR keyPath, HKEY key, DWORD what, WORD depth);

  HKEY GetRoot() const { return m_root; }
  DWORD GetAccessFlags() const { return m_accessFlags; }
  // Extra rights added to every read, such as the choice of a 32-bit or 64-bit view.
  void SetAccessFlags(DWORD accessFlags) { m_accessFlags = accessFlags; }

  // Null in normal use.
  static void SetValueReadHook(ValueReadHook hook);

 private:
  // The buffers start with the key's longest value name and data, and grow when a value outgrows them meanwhile.
  BOOL EnumerateValues(LPCWSTR keyPath, HKEY key, WORD depth, DWORD maxNameChars, DWORD maxDataBytes);
  BOOL EnumerateSubKeys(LPCWSTR keyPath, HKEY key, DWORD what, WORD depth);

  HKEY m_root;
  DWORD m_accessFlags = 0;
};
