// OLE for the length of a start action: initialised when the scope opens, balanced when it closes.
#pragma once

#include "platform/com/ClassTable.h"

class COleInitScope {
 public:
  COleInitScope() : m_Initialized(SUCCEEDED(OleInitialize(nullptr))) {}
  COleInitScope(const COleInitScope&) = delete;
  COleInitScope& operator=(const COleInitScope&) = delete;
  ~COleInitScope() {
    if (m_Initialized) OleUninitialize();
  }

 private:
  bool m_Initialized;
};
