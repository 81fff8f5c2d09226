// The DOM document object behind IXMLDOMDocument2: its libxml2 tree, the load and save paths (text, bytes, streams,
// local files), the parser settings and properties, and the report of its last load.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/msxml/DomNodeObject.h"
#include "platform/msxml/XPathQuery.h"
#include "platform/msxml/XmlParser.h"

// The library version a document was created as; it decides the defaults that differ between them.
enum class XmlLibraryVersion { V40, V60 };

class DomDocumentObject final
    : public ComObject<DomDocumentObject, Answers<IDispatch, IXMLDOMNode, IXMLDOMDocument, IXMLDOMDocument2>,
                       DomNodeBase<IXMLDOMDocument2>> {
 public:
  // An empty document (ProhibitDTD on for version 6.0, off for 4.0).
  explicit DomDocumentObject(XmlLibraryVersion version);
  // A document object over an existing tree, with the settings of like.
  DomDocumentObject(const DomDocumentObject& like, XmlTreePtr tree);

  DomDocumentObject* Owner() override { return this; }
  const std::vector<SelectionNamespace>& SelectionNamespaces() const { return m_namespaces; }
  // Replaces the content with a deep copy of source's; false (and an empty document whose parse error says why)
  // when source has no document element.
  bool CopyFrom(const DomDocumentObject& source);

  HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** type) override;
  HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation** implementation) override;
  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) override;
  HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) override;
  HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override;
  HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** fragment) override;
  HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) override;
  HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) override;
  HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** section) override;
  HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                        IXMLDOMProcessingInstruction** instruction) override;
  HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
  HRESULT STDMETHODCALLTYPE createEntityReference(BSTR name, IXMLDOMEntityReference** reference) override;
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** elements) override;
  HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceUri, IXMLDOMNode** node) override;
  HRESULT STDMETHODCALLTYPE nodeFromID(BSTR id, IXMLDOMNode** node) override;
  HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* successful) override;
  HRESULT STDMETHODCALLTYPE get_readyState(LONG* state) override;
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override;
  HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) override;
  HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override;
  HRESULT STDMETHODCALLTYPE abort() override;
  HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL* successful) override;
  HRESULT STDMETHODCALLTYPE save(VARIANT destination) override;
  HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* validate) override;
  HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL validate) override;
  HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* resolve) override;
  HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL resolve) override;
  HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* preserve) override;
  HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL preserve) override;
  HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT handler) override;
  HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT handler) override;
  HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT handler) override;

  HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection** namespaces) override;
  HRESULT STDMETHODCALLTYPE get_schemas(VARIANT* schemas) override;
  HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT schemas) override;
  HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** error) override;
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override;
  HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override;

 private:
  DomDocumentObject(XmlLibraryVersion version, XmlTreePtr tree);
  ~DomDocumentObject() override;
  // Makes doc (or an empty document for null) the content, with the outcome of the load that made it.
  void ReplaceContent(xmlDocPtr doc);
  HRESULT Finish(xmlDocPtr doc, const ParseFailure& failure, VARIANT_BOOL* successful);
  HRESULT Fail(HRESULT result, const ParseFailure& failure, VARIANT_BOOL* successful);
  HRESULT LoadBytes(std::string_view bytes, VARIANT_BOOL* successful);
  HRESULT LoadPath(std::u16string_view path, VARIANT_BOOL* successful);
  HRESULT LoadObject(IUnknown* source, VARIANT_BOOL* successful);
  HRESULT SavePath(std::u16string_view path);
  HRESULT SaveObject(IUnknown* target);
  ParseOptions Options() const;
  // Adds a node made for this document to its tree and hands it out as Interface.
  template <class Interface>
  HRESULT HandNew(xmlNodePtr node, Interface** object);

  XmlLibraryVersion m_version;
  bool m_async = true;
  bool m_validateOnParse = true;
  bool m_resolveExternals = false;
  bool m_preserveWhiteSpace = false;
  bool m_prohibitDtd;
  LONG m_maxXmlKilobytes = 0;
  std::u16string m_namespacesText;
  std::vector<SelectionNamespace> m_namespaces;
  // Accepted properties without an effect here, as last set.
  std::map<std::u16string, CComVariant> m_otherProperties;
  bool m_failed = false;
  ParseFailure m_failure;
  std::u16string m_url;
};

// A new document object of the version, asked for iid.
HRESULT CreateDomDocument(XmlLibraryVersion version, REFIID iid, void** object);
