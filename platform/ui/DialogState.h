// What the layer keeps for each dialog beside its window record: whether its template was in pixels, whether
// EndDialog ended it and with which result, and its default button. Internal to platform/ui.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/ui/WindowTypes.h"

namespace platform {

struct DialogState {
  bool pixels = false;
  bool ended = false;
  INT_PTR result = 0;
  WORD defaultId = 0;
};

class DialogStates {
 public:
  static DialogStates& Instance();

  // Also forgets the states of dialogs that are gone.
  void Add(HWND dialog, const DialogState& state);
  void Remove(HWND dialog);
  // A copy of the dialog's state; empty for a window that is not a dialog.
  std::optional<DialogState> Get(HWND dialog) const;
  // Calls change(DialogState&) under the lock; false for a window that is not a dialog.
  template <class Change>
  bool Update(HWND dialog, Change&& change);

 private:
  DialogStates() = default;

  // Guards states_.
  mutable std::mutex lock_;
  std::unordered_map<HWND, DialogState> states_;
};

template <class Change>
bool DialogStates::Update(HWND dialog, Change&& change) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = states_.find(dialog);
  if (it == states_.end()) return false;
  change(it->second);
  return true;
}

}  // namespace platform
