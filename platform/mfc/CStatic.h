// The class library's static control object: a CWnd over a STATIC control, which shows a text, an icon (SS_ICON)
// or a bitmap (SS_BITMAP); bound to a dialog's control with DDX_Control.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WindowTypes.h"

class CStatic : public CWnd {
 public:
  // Each answers the image shown before; the control does not own the image.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
};
