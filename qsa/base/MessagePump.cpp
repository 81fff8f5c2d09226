#include "qsa/base/MessagePump.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessages.h"

void PumpMessages(UINT first, UINT last) {
  MSG message{};
  while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
