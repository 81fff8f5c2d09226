// How the HTTP client shows a server in this process's browser without depending on the dialogs: the dialogs
// register a visitor at start-up, and transport asks it for the visit. Without one, no page is shown.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class IRkServerVisit {
 public:
  virtual ~IRkServerVisit() = default;
  // Shows the address in a hidden browser until its page has been handled; FALSE when nothing could be shown.
  virtual BOOL VisitHidden(const CString& startUrl) = 0;
  // Shows the address for the proxy's log-in: 0 when a page was reached, else the navigation's error status.
  virtual int VisitForProxyLogin(const CString& startUrl) = 0;
};

// The proxy log-in's answer when no page can be shown.
inline constexpr int kNoVisitDialog = -1;

// Registers the visitor (null for none); the caller keeps it alive while it is registered.
void SetServerVisit(IRkServerVisit* visit);
IRkServerVisit* GetServerVisit();
