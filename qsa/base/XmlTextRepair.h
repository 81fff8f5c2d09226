// Repairs of texts on their way into an XML parser: bare ampersands and German umlauts as numeric references.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// Turns the sequence U+00C4 U+00B1 into "&#185;", then every "&" that does not begin a well-formed reference into
// "&#38;". Well-formed references stay: &amp; &lt; &gt; &quot; &apos;, and "&#" decimal digits or "&#x" hexadecimal
// digits closed by ";". Returns the number of replacements of both steps.
int EscapeAmpersandsForXml(CString& text);

// Replaces the German umlauts and sharp s, as characters or as the named entities &auml; &Auml; &Uuml; &uuml;
// &ouml; &Ouml; &szlig;, and the apostrophe by numeric references (&#228; ... the apostrophe becomes &#132;).
// Returns the number of replacements.
UINT EncodeUmlautsAsEntities(CString& text);
