// The C entry by which a host that loads the library answers its message boxes: a function pointer and its
// context wrapped as the layer's responder.
#include "orvekqsa/OrvekMessageBoxes.h"

#include "platform/ui/MessageBox.h"

void OrvekSetMessageBoxResponder(PFN_OrvekMessageBoxResponder responder, void* context) {
  if (responder == nullptr) {
    platform::SetMessageBoxResponder({});
    return;
  }
  platform::SetMessageBoxResponder(
      [responder, context](HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
        return responder(context, owner, text.c_str(), caption.c_str(), type);
      });
}
