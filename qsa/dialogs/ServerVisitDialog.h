// The server visits of the HTTP client shown in the component's web dialog, hidden, as a modeless dialog below the
// thread's main window, and the album client's pages shown in it modally. RegisterServerVisitDialog makes it the one
// transport and the album client ask.
#pragma once

#include "qsa/transport/ServerVisit.h"

class CServerVisitDialog final : public IRkServerVisit {
 public:
  // FALSE when the dialog cannot be made.
  BOOL VisitHidden(const CString& startUrl) override;
  // kNoVisitDialog when the dialog cannot be made.
  int VisitForProxyLogin(const CString& startUrl) override;
  // FALSE when the dialog cannot be made.
  BOOL VisitModal(const CString& startUrl, SIZE clientSize, const CString& title, const CString& userAgent) override;
};

// Registers the one web-dialog visitor of the process; SetServerVisit(nullptr) takes it out again.
void RegisterServerVisitDialog();
