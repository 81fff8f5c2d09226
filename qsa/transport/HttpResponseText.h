// A response body as the request operations hand it on: collected whole from the request into a memory stream, and
// carried as text one character per byte of the ANSI code page, so that every byte (a NUL included) survives and the
// exact bytes can be had back for a parser that reads the body's own encoding.
#pragma once

#include <string>
#include <string_view>

#include "platform/inet/WinInetTypes.h"
#include "platform/mfc/CString.h"
#include "qsa/transport/HttpExchange.h"

// Reads the request's body in chunks of bufferSize bytes into a new memory stream and takes the stream's bytes into
// body. The stream's creation failure is returned as it is (E_POINTER when none is made); the body reader's results
// pass through (a body past kMaxResponseBodyBytes fails; a layer read failure raises CInternetException).
HRESULT CollectResponseBody(HINTERNET request, DWORD bufferSize, const ChunkCallback& onChunk, std::string& body);

// The bytes as text of the ANSI code page, one character per byte, embedded NULs included.
CString ResponseBytesToText(std::string_view bytes);
// The bytes behind such a text again (the ANSI code page maps all 256 bytes both ways).
std::string ResponseTextToBytes(const CString& text);
