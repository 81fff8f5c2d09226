#include "platform/ui/WindowTable.h"

#include <algorithm>

#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "platform/ui/WindowStyles.h"

namespace platform {

namespace {

constexpr ULONG_PTR kHandleStep = 4;

void Erase(std::vector<HWND>* list, HWND window) {
  list->erase(std::remove(list->begin(), list->end(), window), list->end());
}

}  // namespace

WindowTable& WindowTable::Instance() {
  static WindowTable table;
  return table;
}

ATOM WindowTable::AddClass(WindowClassInfo info, DWORD* error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (FindClassLocked(info.name.c_str()) != nullptr) {
    *error = ERROR_CLASS_ALREADY_EXISTS;
    return 0;
  }
  info.atom = nextAtom_++;
  auto stored = std::make_shared<WindowClassInfo>(std::move(info));
  if (!stored->menuNameText.empty()) stored->menuName = stored->menuNameText.c_str();
  classes_.push_back(stored);
  return stored->atom;
}

const WindowClassInfo* WindowTable::FindClassLocked(LPCWSTR nameOrAtom) const {
  if (nameOrAtom == nullptr) return nullptr;
  const bool byAtom = IS_INTRESOURCE(nameOrAtom);
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
  for (const auto& info : classes_) {
    if (byAtom ? info->atom == atom : lstrcmpiW(info->name.c_str(), nameOrAtom) == 0) return info.get();
  }
  return nullptr;
}

std::shared_ptr<const WindowClassInfo> WindowTable::FindClass(LPCWSTR nameOrAtom) const {
  std::lock_guard<std::mutex> hold(lock_);
  const WindowClassInfo* found = FindClassLocked(nameOrAtom);
  for (const auto& info : classes_) {
    if (info.get() == found) return info;
  }
  return nullptr;
}

DWORD WindowTable::RemoveClass(LPCWSTR nameOrAtom) {
  std::lock_guard<std::mutex> hold(lock_);
  const WindowClassInfo* found = FindClassLocked(nameOrAtom);
  if (found == nullptr) return ERROR_CLASS_DOES_NOT_EXIST;
  for (const auto& [handle, record] : windows_) {
    if (record.windowClass.get() == found) return ERROR_CLASS_HAS_WINDOWS;
  }
  classes_.erase(std::remove_if(classes_.begin(), classes_.end(), [&](const auto& c) { return c.get() == found; }),
                 classes_.end());
  return ERROR_SUCCESS;
}

WindowRecord* WindowTable::Find(HWND window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const WindowRecord* WindowTable::Find(HWND window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<HWND>* WindowTable::SiblingsOf(const WindowRecord& record) {
  if (record.parent != nullptr) {
    WindowRecord* parent = Find(record.parent);
    return parent ? &parent->children : nullptr;
  }
  return record.messageOnly ? &messageOnly_ : &topLevel_;
}

HWND WindowTable::Insert(WindowRecord record, DWORD* error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (record.parent != nullptr) {
    const WindowRecord* parent = Find(record.parent);
    if (parent == nullptr || parent->destroying) {
      *error = ERROR_INVALID_WINDOW_HANDLE;
      return nullptr;
    }
  }
  if (record.owner != nullptr && Find(record.owner) == nullptr) record.owner = nullptr;
  nextHandle_ += kHandleStep;
  const HWND handle = reinterpret_cast<HWND>(nextHandle_);
  record.handle = handle;
  std::vector<HWND>* siblings = SiblingsOf(record);
  if (record.parent != nullptr) {
    siblings->push_back(handle);
  } else {
    siblings->insert(siblings->begin(), handle);
  }
  windows_.emplace(handle, std::move(record));
  return handle;
}

void WindowTable::Unlink(const WindowRecord& record) {
  if (std::vector<HWND>* siblings = SiblingsOf(record)) Erase(siblings, record.handle);
}

void WindowTable::RemoveLocked(const std::vector<HWND>& doomed) {
  for (HWND window : doomed) {
    WindowRecord* record = Find(window);
    if (record == nullptr) continue;
    Unlink(*record);
    if (foreground_ == window) foreground_ = nullptr;
    windows_.erase(window);
  }
  for (auto& [handle, record] : windows_) {
    if (std::find(doomed.begin(), doomed.end(), record.owner) != doomed.end()) record.owner = nullptr;
  }
}

void WindowTable::Remove(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<HWND> doomed;
  SubtreeLocked(window, &doomed);
  RemoveLocked(doomed);
}

void WindowTable::RemoveWindowsOfThread(DWORD threadId) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<HWND> doomed;
  for (const auto& [handle, record] : windows_) {
    if (record.threadId == threadId) SubtreeLocked(handle, &doomed);
  }
  RemoveLocked(doomed);
}

bool WindowTable::Contains(HWND window) const {
  std::lock_guard<std::mutex> hold(lock_);
  return Find(window) != nullptr;
}

std::vector<HWND> WindowTable::Children(HWND parent) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (parent == nullptr) return topLevel_;
  if (parent == HWND_MESSAGE) return messageOnly_;
  const WindowRecord* record = Find(parent);
  return record ? record->children : std::vector<HWND>{};
}

void WindowTable::SubtreeLocked(HWND root, std::vector<HWND>* out) const {
  const WindowRecord* record = Find(root);
  if (record == nullptr || std::find(out->begin(), out->end(), root) != out->end()) return;
  out->push_back(root);
  for (HWND child : record->children) SubtreeLocked(child, out);
}

std::vector<HWND> WindowTable::Subtree(HWND root) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<HWND> out;
  SubtreeLocked(root, &out);
  return out;
}

std::vector<HWND> WindowTable::OwnedWindows(HWND owner) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<HWND> owned;
  for (HWND window : topLevel_) {
    if (Find(window)->owner == owner) owned.push_back(window);
  }
  return owned;
}

bool WindowTable::IsDescendant(HWND ancestor, HWND window) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const WindowRecord* record = Find(window); record != nullptr && record->parent != nullptr;
       record = Find(record->parent)) {
    if (record->parent == ancestor) return true;
  }
  return false;
}

HWND WindowTable::Root(HWND window) const {
  std::lock_guard<std::mutex> hold(lock_);
  const WindowRecord* record = Find(window);
  while (record != nullptr && record->parent != nullptr) record = Find(record->parent);
  return record ? record->handle : nullptr;
}

DWORD WindowTable::Reparent(HWND window, HWND newParent, HWND* oldParent) {
  std::lock_guard<std::mutex> hold(lock_);
  WindowRecord* record = Find(window);
  if (record == nullptr) return ERROR_INVALID_WINDOW_HANDLE;
  const bool messageOnly = newParent == HWND_MESSAGE;
  if (messageOnly) newParent = nullptr;
  if (newParent != nullptr) {
    const WindowRecord* parent = Find(newParent);
    if (parent == nullptr || parent->destroying) return ERROR_INVALID_WINDOW_HANDLE;
    for (const WindowRecord* up = parent; up != nullptr; up = up->parent ? Find(up->parent) : nullptr) {
      if (up->handle == window) return ERROR_INVALID_PARAMETER;
    }
  }
  *oldParent = record->parent;
  Unlink(*record);
  record->parent = newParent;
  record->messageOnly = messageOnly;
  std::vector<HWND>* siblings = SiblingsOf(*record);
  siblings->insert(siblings->begin(), window);
  return ERROR_SUCCESS;
}

void WindowTable::Restack(HWND window, HWND insertAfter) {
  std::lock_guard<std::mutex> hold(lock_);
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  std::vector<HWND>* siblings = SiblingsOf(*record);
  if (siblings == nullptr) return;
  if (insertAfter == HWND_TOPMOST) record->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) record->exStyle &= ~WS_EX_TOPMOST;
  Erase(siblings, window);
  auto position = siblings->begin();
  if (insertAfter == HWND_BOTTOM) {
    position = siblings->end();
  } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
    auto after = std::find(siblings->begin(), siblings->end(), insertAfter);
    position = after == siblings->end() ? siblings->begin() : after + 1;
  }
  siblings->insert(position, window);
}

HWND WindowTable::Foreground() const {
  std::lock_guard<std::mutex> hold(lock_);
  return foreground_;
}

void WindowTable::SetForeground(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  foreground_ = Find(window) ? window : nullptr;
}

}  // namespace platform
