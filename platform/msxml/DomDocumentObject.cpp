#include "platform/msxml/DomDocumentObject.h"

#include <libxml/parser.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/fs/DriveMap.h"
#include "platform/msxml/DomParseErrorObject.h"
#include "platform/msxml/XmlSerializer.h"
#include "platform/types/HexDigit.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Bytes read from a stream per call.
constexpr ULONG kStreamChunkBytes = 64 * 1024;

const char16_t* const kFlagProperties[] = {u"NewParser",           u"ServerHTTPRequest",       u"AllowDocumentFunction",
                                           u"AllowXsltScript",     u"UseInlineSchema",         u"MultipleErrorMessages",
                                           u"NormalizeAttributeValues", u"ForcedResync"};

std::u16string Reason(std::u16string_view text) { return std::u16string(text) + u"\r\n"; }

ParseFailure TooLarge() {
  return FailureWithoutPosition(kXmlErrorTooLarge, Reason(u"The document is larger than the layer accepts."));
}

XmlTreePtr NewEmptyTree() { return std::make_shared<XmlTree>(xmlNewDoc(BAD_CAST "1.0")); }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    if (towlower(text[i]) != start[i]) return false;
  }
  return true;
}

// The local path a load or save names: the text itself, or the path of a file: URL ("file://" and a path as it
// stands, or "file:///C:/..." with %XX escapes). False for any other URL.
bool LocalPathOf(std::u16string_view source, std::u16string* path) {
  const size_t colon = source.find(u':');
  const bool isUrl = colon != std::u16string_view::npos && colon > 1 && source.substr(colon + 1, 2) == u"//";
  if (!isUrl) {
    *path = source;
    return true;
  }
  if (!StartsWithNoCase(source, u"file://")) return false;
  std::u16string_view rest = source.substr(7);
  if (rest.size() >= 3 && rest[0] == u'/' && rest[2] == u':') rest.remove_prefix(1);
  std::string bytes;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == u'%' && i + 2 < rest.size() && HexDigitValue(rest[i + 1]) >= 0 && HexDigitValue(rest[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigitValue(rest[i + 1]) * 16 + HexDigitValue(rest[i + 2]));
      i += 2;
    } else {
      bytes += Utf16ToUtf8(rest.substr(i, 1));
    }
  }
  *path = Utf8ToUtf16(bytes);
  return true;
}

}  // namespace

DomDocumentObject::DomDocumentObject(XmlLibraryVersion version) : DomDocumentObject(version, NewEmptyTree()) {}

DomDocumentObject::DomDocumentObject(XmlLibraryVersion version, XmlTreePtr tree)
    : ComObject(tree->DocNode(), tree, nullptr), m_version(version), m_prohibitDtd(version == XmlLibraryVersion::V60) {
  for (const char16_t* name : kFlagProperties) m_otherProperties[name] = CComVariant(false);
  m_otherProperties[u"MaxElementDepth"] = CComVariant(version == XmlLibraryVersion::V60 ? 256 : 0);
}

DomDocumentObject::DomDocumentObject(const DomDocumentObject& like, XmlTreePtr tree)
    : ComObject(tree->DocNode(), tree, nullptr),
      m_version(like.m_version),
      m_async(like.m_async),
      m_validateOnParse(like.m_validateOnParse),
      m_resolveExternals(like.m_resolveExternals),
      m_preserveWhiteSpace(like.m_preserveWhiteSpace),
      m_prohibitDtd(like.m_prohibitDtd),
      m_maxXmlKilobytes(like.m_maxXmlKilobytes),
      m_namespacesText(like.m_namespacesText),
      m_namespaces(like.m_namespaces),
      m_otherProperties(like.m_otherProperties) {}

DomDocumentObject::~DomDocumentObject() = default;

void DomDocumentObject::ReplaceContent(xmlDocPtr doc) {
  XmlTreePtr tree = doc == nullptr ? NewEmptyTree() : std::make_shared<XmlTree>(doc);
  Rebind(tree->DocNode(), tree);
}

ParseOptions DomDocumentObject::Options() const {
  ParseOptions options;
  options.preserveWhiteSpace = m_preserveWhiteSpace;
  options.prohibitDtd = m_prohibitDtd;
  return options;
}

HRESULT DomDocumentObject::Finish(xmlDocPtr doc, const ParseFailure& failure, VARIANT_BOOL* successful) {
  if (doc == nullptr) return Fail(S_FALSE, failure, successful);
  ReplaceContent(doc);
  m_failed = false;
  m_failure = ParseFailure();
  if (successful != nullptr) *successful = VARIANT_TRUE;
  return S_OK;
}

HRESULT DomDocumentObject::Fail(HRESULT result, const ParseFailure& failure, VARIANT_BOOL* successful) {
  ReplaceContent(nullptr);
  m_failed = true;
  m_failure = failure;
  if (successful != nullptr) *successful = VARIANT_FALSE;
  return result;
}

bool DomDocumentObject::CopyFrom(const DomDocumentObject& source) {
  xmlDocPtr from = source.Tree()->Doc();
  if (xmlDocGetRootElement(from) == nullptr) {
    Fail(S_FALSE, FailureWithoutPosition(kXmlErrorMissingRoot, Reason(u"XML document must have a top level element.")),
         nullptr);
    return false;
  }
  xmlDocPtr copy = xmlCopyDoc(from, 1);
  ClearObjectLinks(reinterpret_cast<xmlNodePtr>(copy));
  m_url.clear();
  Finish(copy, ParseFailure(), nullptr);
  return true;
}

HRESULT DomDocumentObject::loadXML(BSTR xml, VARIANT_BOOL* successful) {
  m_url.clear();
  const size_t bytes = SysStringByteLen(xml);
  if (m_maxXmlKilobytes > 0 && bytes > static_cast<size_t>(m_maxXmlKilobytes) * 1024) {
    return Fail(S_FALSE, TooLarge(), successful);
  }
  ParseFailure failure;
  xmlDocPtr doc = ParseXmlText(BstrView(xml), Options(), &failure);
  return Finish(doc, failure, successful);
}

HRESULT DomDocumentObject::LoadBytes(std::string_view bytes, VARIANT_BOOL* successful) {
  if (m_maxXmlKilobytes > 0 && bytes.size() > static_cast<size_t>(m_maxXmlKilobytes) * 1024) {
    return Fail(S_FALSE, TooLarge(), successful);
  }
  ParseFailure failure;
  xmlDocPtr doc = ParseXmlBytes(bytes, Options(), &failure);
  return Finish(doc, failure, successful);
}

HRESULT DomDocumentObject::LoadPath(std::u16string_view source, VARIANT_BOOL* successful) {
  std::u16string path;
  if (!LocalPathOf(source, &path)) {
    return Fail(E_NOTIMPL,
                FailureWithoutPosition(E_NOTIMPL, Reason(u"Only local files can be loaded; remote addresses are not "
                                                         u"supported here.")),
                successful);
  }
  const platform::LinuxPath linux = platform::MapToLinux(path);
  std::ifstream file;
  if (linux) file.open(linux.path, std::ios::binary);
  if (!file) {
    return Fail(S_FALSE,
                FailureWithoutPosition(INET_E_RESOURCE_NOT_FOUND,
                                       Reason(u"The system cannot locate the resource specified.")),
                successful);
  }
  std::string bytes;
  char buffer[kStreamChunkBytes];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    bytes.append(buffer, static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxXmlDocumentBytes) return Fail(S_FALSE, TooLarge(), successful);
  }
  const HRESULT hr = LoadBytes(bytes, successful);
  m_url.assign(source);
  return hr;
}

HRESULT DomDocumentObject::LoadObject(IUnknown* source, VARIANT_BOOL* successful) {
  CComQIPtr<IXMLDOMDocument> document(source);
  if (auto* other = document ? dynamic_cast<DomDocumentObject*>(CoreOf(document)) : nullptr) {
    if (other == this) {
      if (successful != nullptr) *successful = VARIANT_TRUE;
      return S_OK;
    }
    m_url.clear();
    const bool copied = CopyFrom(*other);
    if (successful != nullptr) *successful = copied ? VARIANT_TRUE : VARIANT_FALSE;
    return copied ? S_OK : S_FALSE;
  }
  CComQIPtr<ISequentialStream> stream(source);
  if (!stream) return E_INVALIDARG;
  m_url.clear();
  std::string bytes;
  char buffer[kStreamChunkBytes];
  while (true) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(buffer, sizeof buffer, &read);
    if (FAILED(hr)) {
      return Fail(hr, FailureWithoutPosition(hr, Reason(u"The document could not be read from its stream.")),
                  successful);
    }
    if (read == 0) break;
    bytes.append(buffer, read);
    if (bytes.size() > kMaxXmlDocumentBytes) return Fail(S_FALSE, TooLarge(), successful);
  }
  return LoadBytes(bytes, successful);
}

HRESULT DomDocumentObject::load(VARIANT source, VARIANT_BOOL* successful) {
  if (successful != nullptr) *successful = VARIANT_FALSE;
  if (source.vt == (VT_BYREF | VT_VARIANT) && source.pvarVal != nullptr) return load(*source.pvarVal, successful);
  if (source.vt == VT_BSTR) return LoadPath(BstrView(source.bstrVal), successful);
  if ((source.vt == VT_UNKNOWN || source.vt == VT_DISPATCH) && source.punkVal != nullptr) {
    return LoadObject(source.punkVal, successful);
  }
  if (source.vt == (VT_ARRAY | VT_UI1) && source.parray != nullptr) {
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(source.parray, &data);
    if (FAILED(hr)) return hr;
    const std::string bytes(static_cast<const char*>(data), source.parray->rgsabound[0].cElements);
    SafeArrayUnaccessData(source.parray);
    m_url.clear();
    return LoadBytes(bytes, successful);
  }
  return E_INVALIDARG;
}

HRESULT DomDocumentObject::SavePath(std::u16string_view destination) {
  std::u16string path;
  if (!LocalPathOf(destination, &path)) return E_NOTIMPL;
  const platform::LinuxPath linux = platform::MapToLinux(path);
  if (!linux) return HRESULT_FROM_WIN32(linux.error);
  std::string bytes;
  const HRESULT hr = DocumentBytes(Tree()->Doc(), &bytes);
  if (FAILED(hr)) return hr;
  std::ofstream file(linux.path, std::ios::binary | std::ios::trunc);
  if (!file) return HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return file ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

HRESULT DomDocumentObject::SaveObject(IUnknown* target) {
  CComQIPtr<IXMLDOMDocument> document(target);
  if (auto* other = document ? dynamic_cast<DomDocumentObject*>(CoreOf(document)) : nullptr) {
    if (other == this) return S_OK;
    return other->CopyFrom(*this) ? S_OK : E_FAIL;
  }
  CComQIPtr<ISequentialStream> stream(target);
  if (!stream) return E_INVALIDARG;
  std::string bytes;
  HRESULT hr = DocumentBytes(Tree()->Doc(), &bytes);
  for (size_t done = 0; SUCCEEDED(hr) && done < bytes.size();) {
    ULONG written = 0;
    const ULONG count = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, kStreamChunkBytes));
    hr = stream->Write(bytes.data() + done, count, &written);
    if (SUCCEEDED(hr) && written == 0) hr = STG_E_MEDIUMFULL;
    done += written;
  }
  return FAILED(hr) ? hr : S_OK;
}

HRESULT DomDocumentObject::save(VARIANT destination) {
  if (destination.vt == (VT_BYREF | VT_VARIANT) && destination.pvarVal != nullptr) return save(*destination.pvarVal);
  if (destination.vt == VT_BSTR) return SavePath(BstrView(destination.bstrVal));
  if ((destination.vt == VT_UNKNOWN || destination.vt == VT_DISPATCH) && destination.punkVal != nullptr) {
    return SaveObject(destination.punkVal);
  }
  return E_INVALIDARG;
}

template <class Interface>
HRESULT DomDocumentObject::HandNew(xmlNodePtr node, Interface** object) {
  if (object == nullptr) {
    xmlFreeNode(node);
    return E_INVALIDARG;
  }
  if (node == nullptr) return E_OUTOFMEMORY;
  Tree()->Adopt(node);
  return Hand(node, object);
}

HRESULT DomDocumentObject::get_documentElement(IXMLDOMElement** element) {
  if (element == nullptr) return E_INVALIDARG;
  return Hand(xmlDocGetRootElement(Tree()->Doc()), element);
}

HRESULT DomDocumentObject::putref_documentElement(IXMLDOMElement* element) {
  CComPtr<IXMLDOMElement> root;
  get_documentElement(&root);
  if (!root) return appendChild(element, nullptr);
  return replaceChild(element, root, nullptr);
}

HRESULT DomDocumentObject::createElement(BSTR tagName, IXMLDOMElement** element) {
  const std::string name = Utf16ToUtf8(BstrView(tagName));
  if (name.empty() || xmlValidateQName(BAD_CAST name.c_str(), 0) != 0) {
    if (element != nullptr) *element = nullptr;
    return E_FAIL;
  }
  return HandNew(xmlNewDocNode(Tree()->Doc(), nullptr, BAD_CAST name.c_str(), nullptr), element);
}

HRESULT DomDocumentObject::createDocumentFragment(IXMLDOMDocumentFragment** fragment) {
  return HandNew(xmlNewDocFragment(Tree()->Doc()), fragment);
}

HRESULT DomDocumentObject::createTextNode(BSTR data, IXMLDOMText** text) {
  return HandNew(xmlNewDocText(Tree()->Doc(), BAD_CAST Utf16ToUtf8(BstrView(data)).c_str()), text);
}

HRESULT DomDocumentObject::createComment(BSTR data, IXMLDOMComment** comment) {
  return HandNew(xmlNewDocComment(Tree()->Doc(), BAD_CAST Utf16ToUtf8(BstrView(data)).c_str()), comment);
}

HRESULT DomDocumentObject::createCDATASection(BSTR data, IXMLDOMCDATASection** section) {
  const std::string text = Utf16ToUtf8(BstrView(data));
  return HandNew(xmlNewCDataBlock(Tree()->Doc(), BAD_CAST text.c_str(), static_cast<int>(text.size())), section);
}

HRESULT DomDocumentObject::createProcessingInstruction(BSTR target, BSTR data,
                                                       IXMLDOMProcessingInstruction** instruction) {
  const std::string name = Utf16ToUtf8(BstrView(target));
  if (name.empty() || xmlValidateName(BAD_CAST name.c_str(), 0) != 0) {
    if (instruction != nullptr) *instruction = nullptr;
    return E_FAIL;
  }
  const std::string text = Utf16ToUtf8(BstrView(data));
  return HandNew(xmlNewDocPI(Tree()->Doc(), BAD_CAST name.c_str(), BAD_CAST text.c_str()), instruction);
}

HRESULT DomDocumentObject::createAttribute(BSTR name, IXMLDOMAttribute** attribute) {
  const std::string qualified = Utf16ToUtf8(BstrView(name));
  if (qualified.empty() || xmlValidateQName(BAD_CAST qualified.c_str(), 0) != 0) {
    if (attribute != nullptr) *attribute = nullptr;
    return E_FAIL;
  }
  xmlAttrPtr made = xmlNewDocProp(Tree()->Doc(), BAD_CAST qualified.c_str(), BAD_CAST "");
  return HandNew(reinterpret_cast<xmlNodePtr>(made), attribute);
}

HRESULT DomDocumentObject::createNode(VARIANT type, BSTR name, BSTR namespaceUri, IXMLDOMNode** node) {
  if (node == nullptr) return E_INVALIDARG;
  *node = nullptr;
  CComVariant kind;
  if (FAILED(VariantChangeType(&kind, &type, 0, VT_I4))) {
    static constexpr const char16_t* kNames[] = {u"",        u"element", u"attribute", u"text", u"cdatasection",
                                                 u"entityreference", u"entity", u"processinginstruction",
                                                 u"comment", u"document", u"documenttype", u"documentfragment"};
    if (type.vt != VT_BSTR) return E_INVALIDARG;
    for (LONG i = 0; i < static_cast<LONG>(std::size(kNames)); ++i) {
      if (BstrView(type.bstrVal) == kNames[i]) kind = CComVariant(static_cast<int>(i));
    }
  }
  CComBSTR data(u"");
  switch (kind.vt == VT_I4 ? kind.lVal : -1) {
    case NODE_ELEMENT: {
      CComPtr<IXMLDOMElement> element;
      HRESULT hr = createElement(name, &element);
      const std::string uri = Utf16ToUtf8(BstrView(namespaceUri));
      if (SUCCEEDED(hr) && !uri.empty()) {
        xmlNodePtr made = CoreOf(element)->Node();
        const std::string qualified = Utf16ToUtf8(BstrView(name));
        const size_t colon = qualified.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
        xmlNsPtr ns = xmlNewNs(made, BAD_CAST uri.c_str(), prefix.empty() ? nullptr : BAD_CAST prefix.c_str());
        xmlNodeSetName(made, BAD_CAST(colon == std::string::npos ? qualified : qualified.substr(colon + 1)).c_str());
        xmlSetNs(made, ns);
      }
      return SUCCEEDED(hr) ? element.QueryInterface(node) : hr;
    }
    case NODE_ATTRIBUTE: return createAttribute(name, reinterpret_cast<IXMLDOMAttribute**>(node));
    case NODE_TEXT: return createTextNode(data, reinterpret_cast<IXMLDOMText**>(node));
    case NODE_CDATA_SECTION: return createCDATASection(data, reinterpret_cast<IXMLDOMCDATASection**>(node));
    case NODE_COMMENT: return createComment(data, reinterpret_cast<IXMLDOMComment**>(node));
    case NODE_PROCESSING_INSTRUCTION:
      return createProcessingInstruction(name, data, reinterpret_cast<IXMLDOMProcessingInstruction**>(node));
    case NODE_DOCUMENT_FRAGMENT: return createDocumentFragment(reinterpret_cast<IXMLDOMDocumentFragment**>(node));
    default: return E_INVALIDARG;
  }
}

HRESULT DomDocumentObject::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** elements) {
  std::vector<xmlNodePtr> found;
  const std::string name = Utf16ToUtf8(BstrView(tagName));
  for (xmlNodePtr node = xmlDocGetRootElement(Tree()->Doc()); node != nullptr;) {
    if (name == "*" || QualifiedName(node) == name) found.push_back(node);
    // Depth-first, document order, over elements only.
    xmlNodePtr next = xmlFirstElementChild(node);
    while (next == nullptr && node != nullptr) {
      next = xmlNextElementSibling(node);
      if (next == nullptr) {
        node = node->parent;
        if (node != nullptr && node->type != XML_ELEMENT_NODE) node = nullptr;
      }
    }
    node = next;
  }
  return MakeNodeList(this, Tree(), std::move(found), elements);
}

HRESULT DomDocumentObject::get_readyState(LONG* state) {
  if (state == nullptr) return E_INVALIDARG;
  *state = 4;
  return S_OK;
}

HRESULT DomDocumentObject::get_parseError(IXMLDOMParseError** error) {
  return MakeParseError(m_failed, m_failure, m_url, error);
}

HRESULT DomDocumentObject::get_url(BSTR* url) {
  if (url == nullptr) return E_INVALIDARG;
  *url = nullptr;
  if (m_url.empty()) return S_FALSE;
  *url = BstrFromView(m_url);
  return *url == nullptr ? E_OUTOFMEMORY : S_OK;
}

namespace {

HRESULT GiveFlag(bool value, VARIANT_BOOL* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

HRESULT DomDocumentObject::get_async(VARIANT_BOOL* async) { return GiveFlag(m_async, async); }

HRESULT DomDocumentObject::put_async(VARIANT_BOOL async) {
  // Loads complete before they return whatever this says; the value is kept for those who read it back.
  m_async = async != VARIANT_FALSE;
  return S_OK;
}

HRESULT DomDocumentObject::abort() { return S_OK; }

HRESULT DomDocumentObject::get_validateOnParse(VARIANT_BOOL* validate) { return GiveFlag(m_validateOnParse, validate); }

HRESULT DomDocumentObject::put_validateOnParse(VARIANT_BOOL validate) {
  // Documents are checked for well-formedness only: validating would mean reading DTDs, which are never loaded.
  m_validateOnParse = validate != VARIANT_FALSE;
  return S_OK;
}

HRESULT DomDocumentObject::get_resolveExternals(VARIANT_BOOL* resolve) { return GiveFlag(m_resolveExternals, resolve); }

HRESULT DomDocumentObject::put_resolveExternals(VARIANT_BOOL resolve) {
  // External entities and DTDs stay unresolved whatever this says.
  m_resolveExternals = resolve != VARIANT_FALSE;
  return S_OK;
}

HRESULT DomDocumentObject::get_preserveWhiteSpace(VARIANT_BOOL* preserve) {
  return GiveFlag(m_preserveWhiteSpace, preserve);
}

HRESULT DomDocumentObject::put_preserveWhiteSpace(VARIANT_BOOL preserve) {
  m_preserveWhiteSpace = preserve != VARIANT_FALSE;
  return S_OK;
}

HRESULT DomDocumentObject::setProperty(BSTR name, VARIANT value) {
  const std::u16string_view property = BstrView(name);
  if (property == u"SelectionLanguage") {
    CComVariant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return E_INVALIDARG;
    return BstrView(text.bstrVal) == u"XPath" ? S_OK : E_FAIL;
  }
  if (property == u"SelectionNamespaces") {
    if (value.vt != VT_BSTR) return E_INVALIDARG;
    std::vector<SelectionNamespace> namespaces;
    if (!ParseSelectionNamespaces(BstrView(value.bstrVal), &namespaces)) return E_FAIL;
    m_namespaces = std::move(namespaces);
    m_namespacesText.assign(BstrView(value.bstrVal));
    return S_OK;
  }
  const bool isNumber = property == u"MaxXMLSize" || property == u"MaxElementDepth";
  CComVariant converted;
  const bool known = isNumber || property == u"ProhibitDTD" || property == u"ResolveExternals" ||
                     property == u"ValidateOnParse" || m_otherProperties.count(std::u16string(property)) > 0;
  if (!known) return E_INVALIDARG;
  if (FAILED(VariantChangeType(&converted, &value, 0, isNumber ? VT_I4 : VT_BOOL))) return E_INVALIDARG;
  if (isNumber && converted.lVal < 0) return E_INVALIDARG;
  const bool flag = !isNumber && converted.boolVal != VARIANT_FALSE;
  if (property == u"ProhibitDTD") {
    m_prohibitDtd = flag;
  } else if (property == u"ResolveExternals") {
    m_resolveExternals = flag;
  } else if (property == u"ValidateOnParse") {
    m_validateOnParse = flag;
  } else if (property == u"MaxXMLSize") {
    m_maxXmlKilobytes = converted.lVal;
  } else {
    m_otherProperties[std::u16string(property)] = converted;
  }
  return S_OK;
}

HRESULT DomDocumentObject::getProperty(BSTR name, VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  VariantInit(value);
  const std::u16string_view property = BstrView(name);
  CComVariant result;
  if (property == u"SelectionLanguage") {
    result = CComVariant(u"XPath");
  } else if (property == u"SelectionNamespaces") {
    result = CComVariant(CComBSTR(m_namespacesText));
  } else if (property == u"ProhibitDTD") {
    result = CComVariant(m_prohibitDtd);
  } else if (property == u"ResolveExternals") {
    result = CComVariant(m_resolveExternals);
  } else if (property == u"ValidateOnParse") {
    result = CComVariant(m_validateOnParse);
  } else if (property == u"MaxXMLSize") {
    result = CComVariant(static_cast<int>(m_maxXmlKilobytes));
  } else {
    const auto found = m_otherProperties.find(std::u16string(property));
    if (found == m_otherProperties.end()) return E_INVALIDARG;
    result = found->second;
  }
  return result.Detach(value);
}

HRESULT DomDocumentObject::get_doctype(IXMLDOMDocumentType** type) {
  if (type != nullptr) *type = nullptr;
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::get_implementation(IXMLDOMImplementation** implementation) {
  if (implementation != nullptr) *implementation = nullptr;
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::createEntityReference(BSTR, IXMLDOMEntityReference** reference) {
  if (reference != nullptr) *reference = nullptr;
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::nodeFromID(BSTR, IXMLDOMNode** node) {
  if (node != nullptr) *node = nullptr;
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::put_onreadystatechange(VARIANT) { return E_NOTIMPL; }

HRESULT DomDocumentObject::put_ondataavailable(VARIANT) { return E_NOTIMPL; }

HRESULT DomDocumentObject::put_ontransformnode(VARIANT) { return E_NOTIMPL; }

HRESULT DomDocumentObject::get_namespaces(IXMLDOMSchemaCollection** namespaces) {
  if (namespaces != nullptr) *namespaces = nullptr;
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::get_schemas(VARIANT* schemas) {
  if (schemas != nullptr) VariantInit(schemas);
  return E_NOTIMPL;
}

HRESULT DomDocumentObject::putref_schemas(VARIANT) { return E_NOTIMPL; }

HRESULT DomDocumentObject::validate(IXMLDOMParseError** error) {
  if (error != nullptr) *error = nullptr;
  return E_NOTIMPL;
}

HRESULT CreateDomDocument(XmlLibraryVersion version, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  auto* document = new DomDocumentObject(version);
  const HRESULT hr = document->QueryInterface(iid, object);
  document->Release();
  return hr;
}
