#include "qsa/base/SettingsLookupCache.h"

#include <atomic>
#include <cstdlib>

#include "platform/mfc/CWinApp.h"

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::u16string_view Name(LPCWSTR text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

SettingsLookupCache::Basis SettingsLookupCache::Current(uint64_t generation, uint64_t fileList) {
  Basis basis;
  basis.generation = generation;
  basis.fileList = fileList;
  basis.app = AfxGetApp();
  if (basis.app != nullptr) {
    basis.registryKey = Name(basis.app->m_pszRegistryKey);
    basis.profileName = Name(basis.app->m_pszProfileName);
  }
  // Drive C: and the registry hives lie below $ORVEK_ROOT, or below $HOME when it is not set.
  basis.orvekRoot = Environment("ORVEK_ROOT");
  if (basis.orvekRoot.empty()) basis.home = Environment("HOME");
  return basis;
}

bool SettingsLookupCache::KeptBasis::Matches(const Basis& basis) const {
  return generation == basis.generation && fileList == basis.fileList && app == basis.app &&
         registryKey == basis.registryKey && profileName == basis.profileName && orvekRoot == basis.orvekRoot &&
         home == basis.home;
}

void SettingsLookupCache::KeptBasis::Take(const Basis& basis) {
  generation = basis.generation;
  fileList = basis.fileList;
  app = basis.app;
  registryKey = basis.registryKey;
  profileName = basis.profileName;
  orvekRoot = basis.orvekRoot;
  home = basis.home;
}

bool SettingsLookupCache::KeptBasis::IsNewerThan(const Basis& basis) const {
  // The change count and the list numbers only grow.
  return basis.generation < generation || (basis.generation == generation && basis.fileList < fileList);
}

uint64_t SettingsLookupCache::NextFileListNumber() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool SettingsLookupCache::Find(std::u16string_view question, const Basis& basis, CString* text, int* number) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!basis_.Matches(basis)) return false;
  const auto found = answers_.find(question);
  if (found == answers_.end()) return false;
  *text = found->second.text;
  *number = found->second.number;
  return true;
}

void SettingsLookupCache::Store(std::u16string_view question, const Basis& basis, const CString& text, int number) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!basis_.Matches(basis)) {
    if (basis_.IsNewerThan(basis)) return;
    answers_.clear();
    basis_.Take(basis);
  }
  if (answers_.size() >= kMaxAnswers) answers_.clear();
  answers_.insert_or_assign(std::u16string(question), Answer{text, number});
}
