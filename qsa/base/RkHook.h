// The magic-word keyboard hook: support staff press the left Ctrl key with Alt, let go and type a registered word,
// whose callback then runs. The hook only watches the thread's key messages; every key goes on to the host.
#pragma once

#include "platform/types/BaseTypes.h"

class CRkHook {
 public:
  using MagicWordCallback = void (*)();

  CRkHook() = default;
  CRkHook(const CRkHook&) = delete;
  CRkHook& operator=(const CRkHook&) = delete;
  // Removes the installed hook, if any.
  virtual ~CRkHook();

  // The word is text or a string-resource id; it is kept in upper case, and a word registered again gets the new
  // callback. Installs the hook when none is. An empty word does nothing.
  static void RegisterMagicWord(LPCWSTR word, MagicWordCallback callback);
  // Forgets the word; the hook stays installed.
  static void UnregisterMagicWord(LPCWSTR word);
  // Installs the keyboard hook for the calling thread, unless one is installed or the setting `enable` of section
  // `keyhook` is 0; reads the time-out between keys (`timeout`, milliseconds) then.
  static void Install();
  // The hook procedure: arms while left Ctrl and Alt are down, collects fresh key presses and runs a word's
  // callback at its last key. Always answers what the next hook answers.
  static LRESULT CALLBACK KeyboardProc(int code, WPARAM key, LPARAM flags);
};
