// The XML document classes under their ProgIDs (the 6.0 and 4.0 documents and their free-threaded forms), put in
// the COM class table as the library loads.
#include <iterator>

#include "platform/com/ClassTable.h"
#include "platform/msxml/DomDocumentObject.h"

namespace {

HRESULT CreateDocument60(REFIID iid, void** object) { return CreateDomDocument(XmlLibraryVersion::V60, iid, object); }

HRESULT CreateDocument40(REFIID iid, void** object) { return CreateDomDocument(XmlLibraryVersion::V40, iid, object); }

// The free-threaded documents are the same objects: the layer's documents take no thread's side, and the component
// uses each from one thread.
const ComClassEntry kClasses[] = {
    {CLSID_DOMDocument60, u"Msxml2.DOMDocument.6.0", CreateDocument60},
    {CLSID_FreeThreadedDOMDocument60, u"Msxml2.FreeThreadedDOMDocument.6.0", CreateDocument60},
    {CLSID_DOMDocument40, u"Msxml2.DOMDocument.4.0", CreateDocument40},
    {CLSID_FreeThreadedDOMDocument40, u"Msxml2.FreeThreadedDOMDocument.4.0", CreateDocument40},
};

const bool g_registered = (RegisterComClasses(kClasses, std::size(kClasses)), true);

}  // namespace
