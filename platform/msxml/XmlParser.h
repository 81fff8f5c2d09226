// Turns text or bytes into a libxml2 document the safe way: no network, no external entities or DTDs, no entity
// substitution, a size cap and a cap on entity expansion. A failure is described the way the parse-error object
// reports it, with the Windows codes for the common faults.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

// The most bytes one document may have, whatever it is loaded from.
inline constexpr size_t kMaxXmlDocumentBytes = 64u * 1024u * 1024u;
// The most characters the entity references of one document may expand to.
inline constexpr size_t kMaxEntityExpansionBytes = 4u * 1024u * 1024u;
// The most bytes of the failing line kept as its source text.
inline constexpr size_t kMaxSourceTextBytes = 1024;

// Codes of the parse errors, as the parse-error object reports them.
inline constexpr LONG kXmlErrorMissingEquals = static_cast<LONG>(0xC00CE501u);
inline constexpr LONG kXmlErrorMissingQuote = static_cast<LONG>(0xC00CE502u);
inline constexpr LONG kXmlErrorBadStartNameChar = static_cast<LONG>(0xC00CE504u);
inline constexpr LONG kXmlErrorLessThanInAttribute = static_cast<LONG>(0xC00CE506u);
inline constexpr LONG kXmlErrorBadCharData = static_cast<LONG>(0xC00CE508u);
inline constexpr LONG kXmlErrorMissingWhiteSpace = static_cast<LONG>(0xC00CE509u);
inline constexpr LONG kXmlErrorExpectingTagEnd = static_cast<LONG>(0xC00CE50Au);
inline constexpr LONG kXmlErrorMissingSemicolon = static_cast<LONG>(0xC00CE50Du);
inline constexpr LONG kXmlErrorMultipleRoots = static_cast<LONG>(0xC00CE555u);
inline constexpr LONG kXmlErrorInvalidAtTopLevel = static_cast<LONG>(0xC00CE556u);
inline constexpr LONG kXmlErrorMissingRoot = static_cast<LONG>(0xC00CE558u);
inline constexpr LONG kXmlErrorUnclosedString = static_cast<LONG>(0xC00CE55Du);
inline constexpr LONG kXmlErrorUnclosedComment = static_cast<LONG>(0xC00CE55Eu);
inline constexpr LONG kXmlErrorUnclosedDeclaration = static_cast<LONG>(0xC00CE55Fu);
inline constexpr LONG kXmlErrorUnclosedCData = static_cast<LONG>(0xC00CE560u);
inline constexpr LONG kXmlErrorEndTagMismatch = static_cast<LONG>(0xC00CE56Du);
// The layer's own codes: a fault without a Windows code carries libxml2's error number in the low byte of
// kXmlErrorOtherBase; the limits have codes of their own.
inline constexpr LONG kXmlErrorOtherBase = static_cast<LONG>(0xC00CEE00u);
inline constexpr LONG kXmlErrorDtdProhibited = static_cast<LONG>(0xC00CEF01u);
inline constexpr LONG kXmlErrorTooLarge = static_cast<LONG>(0xC00CEF02u);
inline constexpr LONG kXmlErrorEntityExpansion = static_cast<LONG>(0xC00CEF03u);

// What went wrong in a load.
struct ParseFailure {
  LONG code = 0;
  std::u16string reason;
  std::u16string srcText;
  LONG line = 0;
  LONG linepos = 0;
  LONG filepos = 0;
};

struct ParseOptions {
  bool preserveWhiteSpace = false;
  bool prohibitDtd = false;
};

// The document of a UTF-16 text (its declared encoding is ignored: the text is already characters), or null with
// *failure filled.
xmlDocPtr ParseXmlText(std::u16string_view text, const ParseOptions& options, ParseFailure* failure);
// The document of raw bytes, read in the encoding their byte-order mark or declaration names (UTF-8 otherwise).
xmlDocPtr ParseXmlBytes(std::string_view bytes, const ParseOptions& options, ParseFailure* failure);
// A failure that is not a parse error at a position (no file, too large, ...).
ParseFailure FailureWithoutPosition(LONG code, std::u16string reason);
