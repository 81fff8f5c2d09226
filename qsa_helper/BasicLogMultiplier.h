// The log output that fans every line out to a list of outputs; towards the log it shows the most permissive
// level, depth and prefix of them all, and each output still applies its own level.
#pragma once

#include <vector>

#include "qsa_helper/BasicLogLogOut.h"

class C_BasicLog_LogOut_Multiplier : public C_BasicLog_LogOut {
 public:
  BOOL IsSuspended() override;
  void WriteLine(int level, LPCWSTR text) override;
  DWORD GetMaxDepth() override;
  int GetLevel() override;
  void SetLevel(int level) override;
  DWORD GetFlags() override;
  // TRUE when every output announces its level changes; adding and removing outputs is announced here.
  BOOL AnnouncesLevelChanges() override;

  // Appends an output (not owned). Callers change the list while holding the log's lock.
  void AddOutput(C_BasicLog_LogOut* output);
  // Removes every occurrence of the output from the list; does not delete it.
  void RemoveOutput(C_BasicLog_LogOut* output);

 private:
  std::vector<C_BasicLog_LogOut*> m_outputs;
};
