// The answers of the settings store's recent lookups, so that a lookup whose sources did not change costs one hash
// lookup. An answer is kept while nothing it was made from can have changed: the change count stands still (no
// watched ini file, folder or registry hive file saw an event, and this process wrote no registry value), and the
// file list, the application's profile key and the drive root settings are those it was made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/mfc/CString.h"

class CWinApp;

class SettingsLookupCache {
 public:
  // What answers rest on besides watched names, as a lookup finds it when it begins. The texts are views of the
  // application's names and of the environment, read during the lookup only.
  struct Basis {
    uint64_t generation = 0;
    uint64_t fileList = 0;
    const CWinApp* app = nullptr;
    std::u16string_view registryKey;
    std::u16string_view profileName;
    std::string_view orvekRoot;
    std::string_view home;
  };

  // The basis of a lookup whose snapshot has the change count `generation` and that walks the file list numbered
  // `fileList`. File lists are numbered in the order they are made, never reusing a number, so an answer made from a
  // list that has gone can never pass for one of a later list.
  static Basis Current(uint64_t generation, uint64_t fileList);
  // The number of the next file list made in this process.
  static uint64_t NextFileListNumber();

  // The answer to `question` when one was kept on this basis: its text and number.
  bool Find(std::u16string_view question, const Basis& basis, CString* text, int* number);
  // Keeps an answer made on `basis`; an answer of an older basis than the kept ones is dropped.
  void Store(std::u16string_view question, const Basis& basis, const CString& text, int number);

 private:
  // More distinct questions than the component asks; the cache starts over when it is full.
  static constexpr size_t kMaxAnswers = 4096;

  struct Answer {
    CString text;
    int number = 0;
  };
  struct KeptBasis {
    uint64_t generation = 0;
    uint64_t fileList = 0;
    const CWinApp* app = nullptr;
    std::u16string registryKey;
    std::u16string profileName;
    std::string orvekRoot;
    std::string home;
    bool Matches(const Basis& basis) const;
    // Whether an answer made on `basis` is older than this basis's answers.
    bool IsNewerThan(const Basis& basis) const;
    void Take(const Basis& basis);
  };
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };

  // Guards the kept basis and answers: lookups come from the user-interface thread and from workers.
  std::mutex lock_;
  KeptBasis basis_;
  std::unordered_map<std::u16string, Answer, TextHash, std::equal_to<>> answers_;
};
