// The class library's trackbar object: a CWnd over a trackbar control (platform/ui/Trackbar.h), bound to a dialog's
// control with DDX_Control.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/types/BaseTypes.h"

class CSliderCtrl : public CWnd {
 public:
  // The position is clamped to the new range.
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  // Clamped to the range.
  void SetPos(int position);
  int GetPos() const;
  // With TBS_AUTOTICKS, a tick mark every frequency positions.
  void SetTicFreq(int frequency);
};
