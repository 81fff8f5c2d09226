// The class library's progress bar object: a CWnd over a progress bar control (platform/ui/ProgressBar.h), bound
// to a dialog's control with DDX_Control.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/types/BaseTypes.h"

class CProgressCtrl : public CWnd {
 public:
  // The position is clamped to the new range.
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Clamped to the range; answers the previous position.
  int SetPos(int position);
  int GetPos() const;
};
