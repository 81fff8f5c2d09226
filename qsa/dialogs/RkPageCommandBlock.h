// The command block an album page carries in its body: found behind its marker, decoded from hexadecimal into the
// bytes of an XML document, and that document's action elements read into command records. Blocks and command
// lists beyond the caps raise the component's error, so a hostile page cannot make the dialog hold without bound.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"
#include "qsa/dialogs/RkActionStruct.h"

// The text that opens a block; the block ends at the next '#' or at the end of the text.
inline constexpr char16_t kPageCommandMarker[] = u"<!-- ORVEK-QSAEMBED-V1#";
// The most decoded bytes one block may hold, and the most commands one block may carry.
inline constexpr size_t kMaxPageCommandBytes = 256 * 1024;
inline constexpr size_t kMaxPageCommands = 512;

// The bytes of the first block in the body text: two hexadecimal digits per byte, high digit first, other
// characters skipped, a last single digit dropped. False (bytes empty) without a marker; a block of more than
// kMaxPageCommandBytes raises CRkQsaException (message 81).
bool DecodePageCommandBlock(std::u16string_view body, std::vector<BYTE>& bytes);

// The command of one action element; every value trimmed, a fallback path taken where the first names nothing.
_TActionStruct ReadPageCommand(IXMLDOMNode* action);

// The commands of "zemclientaction/action" in document order (the document's selection language set to XPath);
// more than kMaxPageCommands raises CRkQsaException (message 81) before any is read.
std::vector<_TActionStruct> ReadPageCommands(IXMLDOMDocument* document);
