// Writing XML documents, parse errors and long texts to the log: documents as an indented copy one line per text
// line, parse errors field by field or as one text, long texts as LOG_WRITE blocks in pieces. Everything logged
// passes through the log framework's redaction first, except the component's own texts of fixed words and numbers.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLog.h"

// The indent unit every caller of LogXmlDocument passes.
extern const WCHAR kXmlLogIndentUnit[];
// The most characters of one logged document line; a longer line is written as several.
constexpr int kXmlLogLineChars = 4095;
// The most characters of one piece of a LOG_WRITE block.
constexpr int kLogWritePieceChars = 5120;

// Writes an indented copy of the document under the title at the level (the document is not changed); nothing when
// the log is null or does not take the level. Raises CRkQsaException (message 71) when no scratch document can be
// made or the copy cannot be indented or read.
void LogXmlDocument(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMDocument* document, LPCWSTR unit);
// The fields of the parse error under the title; nothing for a null parse error.
void LogXmlParseError(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMParseError* error);
// "<reason>\n\tCode = 0x<code>\n\tSource = Line : <line>; Char : <pos>\nText: \n<source text>"; empty for a null
// document or one without a parse-error object. Never raises.
CString XmlParseErrorText(IXMLDOMDocument* document);

// Puts indenting text nodes into the document, in place (twice indents twice).
void XmlIndentDocument(IXMLDOMDocument* document, LPCWSTR unit);
// Indents the element at depth (restored on return) and its element descendants.
void XmlIndentNode(IXMLDOMElement* element, LPCWSTR unit, int& depth);

// "LOG_WRITE[File: <file>, Line: <line>]\n<text>" at level 7 in pieces of kLogWritePieceChars.
void LogWriteBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text);
// LogWriteBlock of a text the component made of fixed words and numbers alone, which can hold no secret and no
// NUL: written as it is, without the redaction pass.
void LogWriteOwnBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text);
// "LOG_WRITE_ERROR_2[File: <file>, Line: <line>]\n<text>" at level 3 in the same pieces.
void LogWriteErrorBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text);

// The same on the current log, which stays alive until the call returns; nothing without a log.
inline void LogXmlDocument(const C_BasicLog_CurrentLog& current, int level, LPCWSTR title, IXMLDOMDocument* document,
                           LPCWSTR unit) {
  LogXmlDocument(C_BasicLog_LogUse(current).Get(), level, title, document, unit);
}
inline void LogXmlParseError(const C_BasicLog_CurrentLog& current, int level, LPCWSTR title,
                             IXMLDOMParseError* error) {
  LogXmlParseError(C_BasicLog_LogUse(current).Get(), level, title, error);
}
inline void LogWriteBlock(const C_BasicLog_CurrentLog& current, LPCWSTR file, int line, const CString& text) {
  LogWriteBlock(C_BasicLog_LogUse(current).Get(), file, line, text);
}
inline void LogWriteOwnBlock(const C_BasicLog_CurrentLog& current, LPCWSTR file, int line, const CString& text) {
  LogWriteOwnBlock(C_BasicLog_LogUse(current).Get(), file, line, text);
}
inline void LogWriteErrorBlock(const C_BasicLog_CurrentLog& current, LPCWSTR file, int line, const CString& text) {
  LogWriteErrorBlock(C_BasicLog_LogUse(current).Get(), file, line, text);
}
