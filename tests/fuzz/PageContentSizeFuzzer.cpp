// Page markup as a positioned popup reads the size of its content from it: the first line is the element's id,
// the rest the markup. Whatever is read, no side is past 32 bits and nothing is read without a rule.
#include <cstdint>

#include "FuzzInput.h"
#include "qsa/dialogs/PageContentSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string input = fuzz::TerminatedText(fuzz::Bytes(data, size));
  const size_t lineEnd = input.find(u'\n');
  const std::u16string id = input.substr(0, lineEnd);
  const std::u16string text = lineEnd == std::u16string::npos ? std::u16string() : input.substr(lineEnd + 1);
  LONGLONG width = -1;
  LONGLONG height = -1;
  const BOOL found = ReadStyleRuleSize(CString(text.c_str()), CString(id.c_str()), &width, &height);
  if (!found && (width != 0 || height != 0)) std::abort();
  if (width > 0x7FFFFFFFLL || width < -0x7FFFFFFFLL || height > 0x7FFFFFFFLL || height < -0x7FFFFFFFLL) std::abort();
  return 0;
}
