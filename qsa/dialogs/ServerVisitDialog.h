// The server visit of the HTTP client shown in the component's web dialog, hidden, as a modeless dialog below the
// thread's main window. RegisterServerVisitDialog makes it the one transport asks.
#pragma once

#include "qsa/transport/ServerVisit.h"

class CServerVisitDialog final : public IRkServerVisit {
 public:
  // FALSE when the dialog cannot be made.
  BOOL VisitHidden(const CString& startUrl) override;
  // kNoVisitDialog when the dialog cannot be made.
  int VisitForProxyLogin(const CString& startUrl) override;
};

// Registers the one web-dialog visitor of the process; SetServerVisit(nullptr) takes it out again.
void RegisterServerVisitDialog();
