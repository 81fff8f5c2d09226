#include "platform/ui/DialogState.h"

#include "platform/ui/WindowTable.h"

namespace platform {

DialogStates& DialogStates::Instance() {
  static DialogStates states;
  return states;
}

void DialogStates::Add(HWND dialog, const DialogState& state) {
  std::lock_guard<std::mutex> hold(lock_);
  // A dialog whose procedure was replaced may never pass WM_NCDESTROY on: states of gone windows go here.
  std::erase_if(states_, [](const auto& entry) { return !WindowTable::Instance().Contains(entry.first); });
  states_[dialog] = state;
}

void DialogStates::Remove(HWND dialog) {
  std::lock_guard<std::mutex> hold(lock_);
  states_.erase(dialog);
}

std::optional<DialogState> DialogStates::Get(HWND dialog) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = states_.find(dialog);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
