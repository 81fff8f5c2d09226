// Reading media items out of album service responses: the media elements of album content and archive pages, and
// the details answer of one item.
#pragma once

#include <functional>

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/RkFile.h"

// The ids the client gives archive items that come without one, counted down from the top. The service's own ids
// never lie there: an answer naming one is refused, so a given id never meets a real one.
inline constexpr DWORD kSyntheticMediaIdFirst = 0xFF000000;

// A service id read from text: FALSE for a value outside 0 to 0xFFFFFFFF or inside the reserved range.
BOOL ReadServiceMediaId(const CString& text, DWORD& id);

// Which attributes of a media element are read besides its id.
enum class EMediaNodeFields { kContent, kWithClassId };

// A new item (count 1) from a media element: id, name (default "0"), description, type and the five addresses;
// the class id too when asked. E_FAIL, and no object, for a wrong id.
HRESULT ReadMediaNode(IXMLDOMNode* node, EMediaNodeFields fields, CRkFile** file);
// Reads every media element the path selects, in order, and hands each new item to take, which owns it from then on.
// E_FAIL when the path selects nothing readable; the first failure of a read or of take ends the walk and is returned.
HRESULT ReadMediaNodes(IXMLDOMDocument* document, LPCWSTR xpath, EMediaNodeFields fields,
                       const std::function<HRESULT(CRkFile* file)>& take);
// The values of a details answer ("zem/response/media/...") into the record and the class id: id, class id, file
// size, height, width, name, description and type. E_FAIL, and nothing changed, for a wrong id.
HRESULT ReadMediaDetail(IXMLDOMDocument* response, TMediaInfo& media, CString& classId);
