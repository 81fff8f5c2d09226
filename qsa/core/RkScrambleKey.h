// The key that scrambles the account record in the registry: a random GUID text made once per user and kept in a
// file below the user's data folder that only the user can read, so a copy of the registry alone opens nothing.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkScrambleKey {
 public:
  // Characters of the key: a GUID in braces.
  static constexpr int kChars = 38;

  // The user's key, made and stored on first use; empty when it can be neither read nor stored.
  static CString Get();
  // <user's application data>\Orvek\UserData.key
  static CString FilePath();
  // A new random GUID text in braces, upper case; empty when the system gives no GUID.
  static CString NewGuidText();

 private:
  // The key the file holds; empty when it is missing or holds no GUID text.
  static CString Read(const CString& path);
  // Stores a new key in a new file; FALSE when the file exists already or cannot be written.
  static BOOL Create(const CString& path, const CString& key);
};
