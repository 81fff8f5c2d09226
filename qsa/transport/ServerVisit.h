// How the HTTP client and the album client show a server in this process's browser without depending on the
// dialogs: the dialogs register a visitor at start-up, and they ask it for the visit. Without one, no page is shown.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "platform/ui/WindowTypes.h"

class IRkServerVisit {
 public:
  virtual ~IRkServerVisit() = default;
  // Shows the address in a hidden browser until its page has been handled; FALSE when nothing could be shown.
  virtual BOOL VisitHidden(const CString& startUrl) = 0;
  // Shows the address for the proxy's log-in: 0 when a page was reached, else the navigation's error status.
  virtual int VisitForProxyLogin(const CString& startUrl) = 0;
  // Shows the address in a modal web dialog of that client size, title and browser agent, without a parent, until
  // the user closes it; FALSE when nothing could be shown.
  virtual BOOL VisitModal(const CString& startUrl, SIZE clientSize, const CString& title,
                          const CString& userAgent) = 0;
};

// The proxy log-in's answer when no page can be shown.
inline constexpr int kNoVisitDialog = -1;

// Registers the visitor (null for none); the caller keeps it alive while it is registered.
void SetServerVisit(IRkServerVisit* visit);
IRkServerVisit* GetServerVisit();
