// The class library's thread object: the main window of a thread that has a user interface. The application
// object is the thread object of the thread that made it; another thread gets one by attaching it there.
#pragma once

#include "platform/types/BaseTypes.h"

class CWnd;

class CWinThread {
 public:
  CWinThread();
  // Stops being the thread object of any thread.
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Makes the object the calling thread's thread object (AfxGetThread there), as the class library's thread start
  // does for the thread it starts.
  void AttachToCurrentThread();

  // m_pMainWnd.
  virtual CWnd* GetMainWnd();

  CWnd* m_pMainWnd = nullptr;
  // The thread the object was last attached to; 0 before.
  DWORD m_nThreadID = 0;
};

// The calling thread's thread object; null when the thread has none.
CWinThread* AfxGetThread();
// The main window of the calling thread's thread object; null when there is none.
CWnd* AfxGetMainWnd();
