#include "platform/inet/WaitPump.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"

namespace platform::inet {

void WaitPump::DispatchWaiting() {
  MSG message{};
  while (!quitSeen_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quitSeen_ = true;
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace platform::inet
