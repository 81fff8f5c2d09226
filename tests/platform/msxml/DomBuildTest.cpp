#include "MsxmlFixture.h"

namespace {

using DomBuildTest = MsxmlTest;

TEST_F(DomBuildTest, NewDocumentFromTheTemplateSerialisesAsTheXmlProperty) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<?xml version='1.0' encoding='UTF-8'?><zem/>"));
  EXPECT_EQ(Xml(document), u"<?xml version=\"1.0\"?>\r\n<zem/>\r\n");
  CComPtr<IXMLDOMElement> root;
  ASSERT_EQ(document->get_documentElement(&root), S_OK);
  CComBSTR name;
  root->get_tagName(&name);
  EXPECT_TRUE(name == u"zem");
  CComPtr<IXMLDOMNode> first;
  ASSERT_EQ(document->get_firstChild(&first), S_OK);
  DOMNodeType type = NODE_INVALID;
  first->get_nodeType(&type);
  EXPECT_EQ(type, NODE_PROCESSING_INSTRUCTION);
}

TEST_F(DomBuildTest, DoctypeTemplateKeepsItsDocumentType) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<?xml version='1.0' encoding='UTF-8'?><!DOCTYPE zem SYSTEM \"a/b.dtd\"><zem/>"));
  EXPECT_EQ(Xml(document), u"<?xml version=\"1.0\"?>\r\n<!DOCTYPE zem SYSTEM \"a/b.dtd\">\r\n<zem/>\r\n");
}

TEST_F(DomBuildTest, VersionSixRefusesADoctypeUntilProhibitDtdIsOff) {
  CComPtr<IXMLDOMDocument2> six = NewDocument();
  EXPECT_FALSE(LoadXml(six, u"<!DOCTYPE zem><zem/>"));
  CComVariant prohibit;
  six->getProperty(CComBSTR(u"ProhibitDTD"), &prohibit);
  EXPECT_EQ(prohibit.boolVal, VARIANT_TRUE);
  CComPtr<IXMLDOMDocument2> four = NewDocument(u"Msxml2.DOMDocument.4.0");
  EXPECT_TRUE(LoadXml(four, u"<!DOCTYPE zem><zem/>"));
}

// Builds a request the way the component does: indent text, element, attribute, text, closing indents.
TEST_F(DomBuildTest, IndentedRequestRoundTrips) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<?xml version='1.0' encoding='UTF-8'?><zem/>"));
  CComPtr<IXMLDOMElement> root;
  document->get_documentElement(&root);
  auto addText = [&](IXMLDOMNode* parent, const char16_t* text) {
    CComPtr<IXMLDOMText> node;
    ASSERT_EQ(document->createTextNode(CComBSTR(text), &node), S_OK);
    ASSERT_EQ(parent->appendChild(node, nullptr), S_OK);
  };
  auto addElement = [&](IXMLDOMNode* parent, const char16_t* name, const char16_t* indent) {
    addText(parent, indent);
    CComPtr<IXMLDOMElement> element;
    EXPECT_EQ(document->createElement(CComBSTR(name), &element), S_OK);
    EXPECT_EQ(parent->appendChild(element, nullptr), S_OK);
    return element;
  };
  CComPtr<IXMLDOMElement> request = addElement(root, u"request", u"\n\t");
  ASSERT_EQ(request->setAttribute(CComBSTR(u"id"), CComVariant(u"2102")), S_OK);
  ASSERT_EQ(request->setAttribute(CComBSTR(u"version"), CComVariant(u"1.0")), S_OK);
  CComPtr<IXMLDOMElement> login = addElement(request, u"login", u"\n\t\t");
  ASSERT_EQ(login->put_text(CComBSTR(u"Jörg & Søn <x>")), S_OK);
  addText(request, u"\n\t");
  addText(root, u"\n");
  const std::u16string expected =
      u"<?xml version=\"1.0\"?>\r\n<zem>\r\n\t<request id=\"2102\" version=\"1.0\">\r\n\t\t<login>Jörg &amp; Søn "
      u"&lt;x&gt;</login>\r\n\t</request>\r\n</zem>\r\n";
  EXPECT_EQ(Xml(document), expected);

  CComPtr<IXMLDOMDocument2> again = PreparedDocument();
  ASSERT_TRUE(LoadXml(again, Xml(document)));
  EXPECT_EQ(Xml(again), expected);
  EXPECT_EQ(Text(Select(again, u"zem/request/login")), u"Jörg & Søn <x>");
}

TEST_F(DomBuildTest, AdjacentTextNodesStaySeparate) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<a/>"));
  CComPtr<IXMLDOMElement> root;
  document->get_documentElement(&root);
  CComPtr<IXMLDOMText> one, two;
  document->createTextNode(CComBSTR(u"one"), &one);
  document->createTextNode(CComBSTR(u"two"), &two);
  root->appendChild(one, nullptr);
  root->appendChild(two, nullptr);
  CComPtr<IXMLDOMNodeList> children;
  root->get_childNodes(&children);
  LONG length = 0;
  children->get_length(&length);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(Text(two), u"two");
  EXPECT_EQ(Text(root), u"onetwo");
}

TEST_F(DomBuildTest, AttributesSetReadReplaceAndRemove) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<a x='1'/>"));
  CComPtr<IXMLDOMElement> root;
  document->get_documentElement(&root);
  CComVariant value;
  EXPECT_EQ(root->getAttribute(CComBSTR(u"x"), &value), S_OK);
  EXPECT_EQ(BstrView(value.bstrVal), u"1");
  EXPECT_EQ(root->setAttribute(CComBSTR(u"x"), CComVariant(42)), S_OK);
  EXPECT_EQ(root->setAttribute(CComBSTR(u"y"), CComVariant(u"\"quoted\"")), S_OK);
  EXPECT_EQ(Xml(root), u"<a x=\"42\" y=\"&quot;quoted&quot;\"/>");
  CComVariant missing;
  EXPECT_EQ(root->getAttribute(CComBSTR(u"z"), &missing), S_FALSE);
  EXPECT_EQ(missing.vt, VT_NULL);
  EXPECT_EQ(root->removeAttribute(CComBSTR(u"x")), S_OK);
  EXPECT_EQ(root->removeAttribute(CComBSTR(u"x")), S_FALSE);
  EXPECT_EQ(root->setAttribute(CComBSTR(u"1bad"), CComVariant(u"v")), E_FAIL);
  CComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(root->get_attributes(&attributes), S_OK);
  LONG length = 0;
  attributes->get_length(&length);
  EXPECT_EQ(length, 1);
  CComPtr<IXMLDOMNode> y;
  EXPECT_EQ(attributes->getNamedItem(CComBSTR(u"y"), &y), S_OK);
  EXPECT_EQ(Text(y), u"\"quoted\"");
  CComPtr<IXMLDOMAttribute> made;
  ASSERT_EQ(document->createAttribute(CComBSTR(u"z"), &made), S_OK);
  made->put_value(CComVariant(u"zed"));
  EXPECT_EQ(attributes->setNamedItem(made, nullptr), S_OK);
  EXPECT_EQ(Xml(root), u"<a y=\"&quot;quoted&quot;\" z=\"zed\"/>");
}

TEST_F(DomBuildTest, InsertRemoveReplaceAndTheirErrors) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r><a/><c/></r>"));
  CComPtr<IXMLDOMNode> root = Select(document, u"r");
  CComPtr<IXMLDOMNode> a = Select(document, u"r/a");
  CComPtr<IXMLDOMNode> c = Select(document, u"r/c");
  CComPtr<IXMLDOMElement> b;
  document->createElement(CComBSTR(u"b"), &b);
  CComPtr<IXMLDOMNode> inserted;
  ASSERT_EQ(root->insertBefore(b, CComVariant(static_cast<IUnknown*>(c.p)), &inserted), S_OK);
  EXPECT_TRUE(inserted.IsEqualObject(b));
  EXPECT_EQ(Xml(root), u"<r><a/><b/><c/></r>");
  EXPECT_EQ(root->insertBefore(b, CComVariant(static_cast<IUnknown*>(b.p)), nullptr), S_OK);
  EXPECT_EQ(Xml(root), u"<r><a/><b/><c/></r>");

  CComPtr<IXMLDOMNode> removed;
  ASSERT_EQ(root->removeChild(a, &removed), S_OK);
  EXPECT_EQ(Xml(root), u"<r><b/><c/></r>");
  EXPECT_EQ(root->removeChild(a, nullptr), E_INVALIDARG);
  CComPtr<IXMLDOMNode> parent;
  EXPECT_EQ(a->get_parentNode(&parent), S_FALSE);
  EXPECT_EQ(Xml(a), u"<a/>");

  CComPtr<IXMLDOMNode> old;
  ASSERT_EQ(root->replaceChild(a, c, &old), S_OK);
  EXPECT_TRUE(old.IsEqualObject(c));
  EXPECT_EQ(Xml(root), u"<r><b/><a/></r>");

  EXPECT_EQ(a->appendChild(root, nullptr), E_FAIL) << "a node cannot go below its own descendant";
  CComPtr<IXMLDOMElement> second;
  document->createElement(CComBSTR(u"second"), &second);
  EXPECT_EQ(document->appendChild(second, nullptr), E_FAIL) << "one document element only";
  CComPtr<IXMLDOMText> text;
  document->createTextNode(CComBSTR(u"t"), &text);
  EXPECT_EQ(text->appendChild(second, nullptr), E_FAIL);

  CComPtr<IXMLDOMDocument2> other = PreparedDocument();
  ASSERT_TRUE(LoadXml(other, u"<o/>"));
  EXPECT_EQ(root->appendChild(Select(other, u"o"), nullptr), E_INVALIDARG) << "nodes stay in their document";
}

TEST_F(DomBuildTest, ReplacingTheDocumentElement) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<old/>"));
  CComPtr<IXMLDOMElement> fresh;
  document->createElement(CComBSTR(u"fresh"), &fresh);
  ASSERT_EQ(document->putref_documentElement(fresh), S_OK);
  EXPECT_EQ(Xml(document), u"<fresh/>\r\n");
}

TEST_F(DomBuildTest, PutTextReplacesChildrenAndRemovedNodesLiveOn) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r><a>x</a><b/></r>"));
  CComPtr<IXMLDOMNode> root = Select(document, u"r");
  CComPtr<IXMLDOMNode> a = Select(document, u"r/a");
  ASSERT_EQ(root->put_text(CComBSTR(u"plain")), S_OK);
  EXPECT_EQ(Xml(root), u"<r>plain</r>");
  EXPECT_EQ(Xml(a), u"<a>x</a>");
  CComPtr<IXMLDOMDocument> owner;
  ASSERT_EQ(a->get_ownerDocument(&owner), S_OK);
  EXPECT_TRUE(owner.IsEqualObject(document));
}

TEST_F(DomBuildTest, NodesOutliveTheirDocumentAndItsReload) {
  CComPtr<IXMLDOMNode> kept;
  {
    CComPtr<IXMLDOMDocument2> document = PreparedDocument();
    ASSERT_TRUE(LoadXml(document, u"<r><keep>me</keep></r>"));
    kept = Select(document, u"r/keep");
    ASSERT_TRUE(LoadXml(document, u"<other/>"));
    EXPECT_EQ(Xml(document), u"<other/>\r\n");
  }
  EXPECT_EQ(Xml(kept), u"<keep>me</keep>");
  CComPtr<IXMLDOMNode> parent;
  ASSERT_EQ(kept->get_parentNode(&parent), S_OK);
  EXPECT_EQ(Xml(parent), u"<r><keep>me</keep></r>");
}

TEST_F(DomBuildTest, SameNodeGivesTheSameObject) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r><a/></r>"));
  CComPtr<IXMLDOMNode> first = Select(document, u"r/a");
  CComPtr<IXMLDOMNode> second = Select(document, u"//a");
  EXPECT_EQ(first.p, second.p);
}

TEST_F(DomBuildTest, CloneIsDetachedAndIndependent) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r a='1'><c>t</c></r>"));
  CComPtr<IXMLDOMNode> root = Select(document, u"r");
  CComPtr<IXMLDOMNode> deep, shallow;
  ASSERT_EQ(root->cloneNode(VARIANT_TRUE, &deep), S_OK);
  ASSERT_EQ(root->cloneNode(VARIANT_FALSE, &shallow), S_OK);
  EXPECT_EQ(Xml(deep), u"<r a=\"1\"><c>t</c></r>");
  EXPECT_EQ(Xml(shallow), u"<r a=\"1\"/>");
  CComPtr<IXMLDOMNode> parent;
  EXPECT_EQ(deep->get_parentNode(&parent), S_FALSE);
  deep->put_text(CComBSTR(u"changed"));
  EXPECT_EQ(Xml(root), u"<r a=\"1\"><c>t</c></r>");

  CComPtr<IXMLDOMNode> copy;
  ASSERT_EQ(document->cloneNode(VARIANT_TRUE, &copy), S_OK);
  EXPECT_EQ(Xml(copy), Xml(document));
}

TEST_F(DomBuildTest, SaveIntoAnotherDocumentCopies) {
  CComPtr<IXMLDOMDocument2> source = PreparedDocument();
  ASSERT_TRUE(LoadXml(source, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><c>ü</c></r>"));
  CComPtr<IXMLDOMDocument2> target = PreparedDocument();
  ASSERT_EQ(source->save(CComVariant(static_cast<IDispatch*>(target.p))), S_OK);
  EXPECT_EQ(Xml(target), Xml(source));
  Select(target, u"r/c")->put_text(CComBSTR(u"changed"));
  EXPECT_EQ(Text(Select(source, u"r/c")), u"ü");

  CComPtr<IXMLDOMDocument2> empty = PreparedDocument();
  EXPECT_EQ(empty->save(CComVariant(static_cast<IDispatch*>(target.p))), E_FAIL);
  EXPECT_EQ(ErrorCode(target), static_cast<LONG>(0xC00CE558u));
}

TEST_F(DomBuildTest, NodeKindsNamesAndValues) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r a='v'><!--note--><?pi data?><![CDATA[<raw>]]>text</r>"));
  struct Row {
    const char16_t* query;
    DOMNodeType type;
    const char16_t* name;
    const char16_t* typeString;
    const char16_t* text;
  };
  const Row rows[] = {
      {u"r", NODE_ELEMENT, u"r", u"element", u"<raw>text"},
      {u"r/@a", NODE_ATTRIBUTE, u"a", u"attribute", u"v"},
      {u"r/comment()", NODE_COMMENT, u"#comment", u"comment", u"note"},
      {u"r/processing-instruction()", NODE_PROCESSING_INSTRUCTION, u"pi", u"processinginstruction", u"data"},
      {u"r/text()[1]", NODE_CDATA_SECTION, u"#cdata-section", u"cdatasection", u"<raw>"},
      {u"r/text()[2]", NODE_TEXT, u"#text", u"text", u"text"},
  };
  for (const Row& row : rows) {
    CComPtr<IXMLDOMNode> node = Select(document, row.query);
    ASSERT_TRUE(node);
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    EXPECT_EQ(type, row.type);
    CComBSTR name, typeString;
    node->get_nodeName(&name);
    node->get_nodeTypeString(&typeString);
    EXPECT_TRUE(name == row.name);
    EXPECT_TRUE(typeString == row.typeString);
    EXPECT_EQ(Text(node), row.text);
    CComVariant typed;
    EXPECT_EQ(node->get_nodeTypedValue(&typed), S_OK);
    EXPECT_EQ(BstrView(typed.bstrVal), row.text);
  }
  CComVariant value;
  EXPECT_EQ(Select(document, u"r")->get_nodeValue(&value), S_FALSE);
  EXPECT_EQ(value.vt, VT_NULL);
  EXPECT_EQ(Xml(document), u"<r a=\"v\"><!--note--><?pi data?><![CDATA[<raw>]]>text</r>\r\n");
}

TEST_F(DomBuildTest, WhiteSpaceIsDroppedUnlessPreserved) {
  CComPtr<IXMLDOMDocument2> plain = NewDocument();
  plain->setProperty(CComBSTR(u"ProhibitDTD"), CComVariant(false));
  ASSERT_TRUE(LoadXml(plain, u"<r>\n  <a> x </a>\n  <b xml:space='preserve'> </b>\n</r>"));
  EXPECT_EQ(Xml(plain), u"<r><a> x </a><b xml:space=\"preserve\"> </b></r>\r\n");
  CComPtr<IXMLDOMDocument2> kept = PreparedDocument();
  ASSERT_TRUE(LoadXml(kept, u"<r>\n  <a/>\n</r>"));
  EXPECT_EQ(Xml(kept), u"<r>\r\n  <a/>\r\n</r>\r\n");
}

TEST_F(DomBuildTest, ElementsByTagNameInDocumentOrder) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  ASSERT_TRUE(LoadXml(document, u"<r><f n='1'><f n='2'/></f><x><f n='3'/></x></r>"));
  CComPtr<IXMLDOMNodeList> list;
  ASSERT_EQ(document->getElementsByTagName(CComBSTR(u"f"), &list), S_OK);
  std::u16string order;
  list->reset();
  for (CComPtr<IXMLDOMNode> node; list->nextNode(&node) == S_OK;) {
    CComQIPtr<IXMLDOMElement> element(node);
    CComVariant n;
    element->getAttribute(CComBSTR(u"n"), &n);
    order += BstrView(n.bstrVal);
  }
  EXPECT_EQ(order, u"123");
  CComPtr<IXMLDOMNode> after;
  EXPECT_EQ(list->nextNode(&after), S_FALSE);
  EXPECT_FALSE(after);
  CComPtr<IXMLDOMElement> x;
  CComQIPtr<IXMLDOMElement>(Select(document, u"r/x")).CopyTo(&x);
  CComPtr<IXMLDOMNodeList> below;
  x->getElementsByTagName(CComBSTR(u"f"), &below);
  LONG length = 0;
  below->get_length(&length);
  EXPECT_EQ(length, 1);
}

TEST_F(DomBuildTest, CreateNodeWithANamespace) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  CComPtr<IXMLDOMNode> element;
  ASSERT_EQ(document->createNode(CComVariant(static_cast<int>(NODE_ELEMENT)), CComBSTR(u"p:item"),
                                 CComBSTR(u"urn:x"), &element),
            S_OK);
  ASSERT_EQ(document->appendChild(element, nullptr), S_OK);
  EXPECT_EQ(Xml(document), u"<p:item xmlns:p=\"urn:x\"/>\r\n");
  CComBSTR uri, prefix, base;
  element->get_namespaceURI(&uri);
  element->get_prefix(&prefix);
  element->get_baseName(&base);
  EXPECT_TRUE(uri == u"urn:x");
  EXPECT_TRUE(prefix == u"p");
  EXPECT_TRUE(base == u"item");
}

TEST_F(DomBuildTest, CharacterDataEditing) {
  CComPtr<IXMLDOMDocument2> document = PreparedDocument();
  CComPtr<IXMLDOMText> text;
  document->createTextNode(CComBSTR(u"Hello"), &text);
  text->appendData(CComBSTR(u" world"));
  text->insertData(5, CComBSTR(u","));
  text->replaceData(0, 5, CComBSTR(u"Hallo"));
  LONG length = 0;
  text->get_length(&length);
  EXPECT_EQ(length, 12);
  CComBSTR part;
  text->substringData(7, 5, &part);
  EXPECT_TRUE(part == u"world");
  EXPECT_EQ(text->deleteData(20, 1), E_INVALIDARG);
  CComPtr<IXMLDOMElement> root;
  document->createElement(CComBSTR(u"r"), &root);
  root->appendChild(text, nullptr);
  CComPtr<IXMLDOMText> rest;
  ASSERT_EQ(text->splitText(6, &rest), S_OK);
  EXPECT_EQ(Text(text), u"Hallo,");
  EXPECT_EQ(Text(rest), u" world");
  CComPtr<IXMLDOMNodeList> children;
  root->get_childNodes(&children);
  LONG count = 0;
  children->get_length(&count);
  EXPECT_EQ(count, 2);
  root->normalize();
  CComPtr<IXMLDOMNodeList> after;
  root->get_childNodes(&after);
  after->get_length(&count);
  EXPECT_EQ(count, 1);
}

}  // namespace
