#include "MsxmlFixture.h"

namespace {

class XPathTest : public MsxmlTest {
 protected:
  XPathTest() : m_document(PreparedDocument()) {
    EXPECT_TRUE(LoadXml(m_document,
                        u"<zem xmlns:m='urn:media'><response status=' 0 '>"
                        u"<folder id='1'><name>Ä</name></folder><folder id='2'/>"
                        u"<m:item m:kind='photo'>p</m:item>"
                        u"<service name='smhu'/><service name='website' url='http://x'/></response></zem>"));
  }
  LONG Count(IXMLDOMNode* node, const char16_t* query) {
    CComPtr<IXMLDOMNodeList> list;
    if (node->selectNodes(CComBSTR(query), &list) != S_OK) return -1;
    LONG length = 0;
    list->get_length(&length);
    return length;
  }
  CComPtr<IXMLDOMDocument2> m_document;
};

TEST_F(XPathTest, SelectsElementsAndAttributesInDocumentOrder) {
  EXPECT_EQ(Count(m_document, u"zem/response/folder"), 2);
  EXPECT_EQ(Text(Select(m_document, u"zem/response/@status")), u" 0 ");
  EXPECT_EQ(Text(Select(m_document, u"zem/response/folder[@id='1']/name")), u"Ä");
  EXPECT_EQ(Text(Select(m_document, u"zem/response/folder[2]/@id")), u"2");
  CComPtr<IXMLDOMNode> response = Select(m_document, u"zem/response");
  EXPECT_EQ(Text(Select(response, u"descendant::service[@name='website']/@url")), u"http://x");
  EXPECT_EQ(Count(response, u"folder"), 2);
}

TEST_F(XPathTest, NothingFoundIsFalseWithNull) {
  CComPtr<IXMLDOMNode> node;
  EXPECT_EQ(m_document->selectSingleNode(CComBSTR(u"zem/none"), &node), S_FALSE);
  EXPECT_FALSE(node);
  EXPECT_EQ(Count(m_document, u"zem/none"), 0);
}

TEST_F(XPathTest, BadQueriesFail) {
  CComPtr<IXMLDOMNode> node;
  EXPECT_EQ(m_document->selectSingleNode(CComBSTR(u"zem/["), &node), E_FAIL);
  EXPECT_EQ(m_document->selectSingleNode(CComBSTR(u"count(zem)"), &node), E_FAIL);
  EXPECT_EQ(m_document->selectSingleNode(CComBSTR(u"zem/x:item"), &node), E_FAIL) << "undeclared prefix";
}

TEST_F(XPathTest, SelectionNamespacesDeclareThePrefixesOfQueries) {
  ASSERT_EQ(m_document->setProperty(CComBSTR(u"SelectionNamespaces"),
                                    CComVariant(u"xmlns:a='urn:media'  xmlns:b=\"urn:other\"")),
            S_OK);
  EXPECT_EQ(Text(Select(m_document, u"zem/response/a:item")), u"p");
  EXPECT_EQ(Text(Select(m_document, u"zem/response/a:item/@a:kind")), u"photo");
  EXPECT_EQ(Count(m_document, u"zem/response/b:item"), 0);
  CComPtr<IXMLDOMNode> response = Select(m_document, u"zem/response");
  EXPECT_EQ(Text(Select(response, u"a:item")), u"p") << "queries on nodes use their document's namespaces";
  CComVariant value;
  m_document->getProperty(CComBSTR(u"SelectionNamespaces"), &value);
  EXPECT_EQ(BstrView(value.bstrVal), u"xmlns:a='urn:media'  xmlns:b=\"urn:other\"");
}

TEST_F(XPathTest, MalformedSelectionNamespacesAreRefused) {
  for (const char16_t* text : {u"xmlns:a=urn", u"xmlns:='u'", u"a='u'", u"xmlns:a='u", u"xmlns:a='u'x"}) {
    EXPECT_EQ(m_document->setProperty(CComBSTR(u"SelectionNamespaces"), CComVariant(text)), E_FAIL);
  }
  EXPECT_EQ(m_document->setProperty(CComBSTR(u"SelectionNamespaces"), CComVariant(u"xmlns='urn:d'")), S_OK);
  EXPECT_EQ(m_document->setProperty(CComBSTR(u"SelectionNamespaces"), CComVariant(u"")), S_OK);
}

}  // namespace
