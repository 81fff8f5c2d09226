// Everything a caller of the XML documents needs: the DOM and XML HTTP interfaces, their ids, and the COM types and
// smart pointers they are used with.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/msxml/DomDocument.h"
#include "platform/msxml/DomNode.h"
#include "platform/msxml/DomNodeList.h"
#include "platform/msxml/DomParseError.h"
#include "platform/msxml/MsxmlGuids.h"
#include "platform/msxml/XmlHttpRequest.h"
