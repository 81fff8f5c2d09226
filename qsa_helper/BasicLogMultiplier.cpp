#include "qsa_helper/BasicLogMultiplier.h"

#include <algorithm>

BOOL C_BasicLog_LogOut_Multiplier::IsSuspended() {
  for (C_BasicLog_LogOut* output : m_outputs) {
    if (!output->IsSuspended()) {
      return FALSE;
    }
  }
  return TRUE;
}

void C_BasicLog_LogOut_Multiplier::WriteLine(int level, LPCWSTR text) {
  if (GetLevel() < level) {
    return;
  }
  for (C_BasicLog_LogOut* output : m_outputs) {
    output->WriteLine(level, text);
  }
}

DWORD C_BasicLog_LogOut_Multiplier::GetMaxDepth() {
  DWORD depth = 0;
  for (C_BasicLog_LogOut* output : m_outputs) {
    depth = std::max(depth, output->GetMaxDepth());
  }
  return depth;
}

int C_BasicLog_LogOut_Multiplier::GetLevel() {
  int level = 0;
  for (C_BasicLog_LogOut* output : m_outputs) {
    level = std::max(level, output->GetLevel());
  }
  return level;
}

void C_BasicLog_LogOut_Multiplier::SetLevel(int level) {
  for (C_BasicLog_LogOut* output : m_outputs) {
    output->SetLevel(level);
  }
}

DWORD C_BasicLog_LogOut_Multiplier::GetFlags() {
  DWORD flags = 0;
  for (C_BasicLog_LogOut* output : m_outputs) {
    flags |= output->GetFlags();
  }
  return flags;
}

BOOL C_BasicLog_LogOut_Multiplier::AnnouncesLevelChanges() {
  for (C_BasicLog_LogOut* output : m_outputs) {
    if (!output->AnnouncesLevelChanges()) {
      return FALSE;
    }
  }
  return TRUE;
}

void C_BasicLog_LogOut_Multiplier::AddOutput(C_BasicLog_LogOut* output) {
  if (output != nullptr) {
    m_outputs.push_back(output);
    LevelsChanged();
  }
}

void C_BasicLog_LogOut_Multiplier::RemoveOutput(C_BasicLog_LogOut* output) {
  if (std::erase(m_outputs, output) != 0) {
    LevelsChanged();
  }
}
