// The engage response read into the first page's address: the page token, the refresh address, thumbnails on
// request, and the errors of missing and malformed parts.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/ComPtr.h"
#include "platform/fs/ShellPath.h"
#include "platform/system/LinuxHooks.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/Md5Digest.h"
#include "qsa/transport/XmlHelper.h"
#include "tests/qsa/core/RkQsaUploadTestHost.h"

namespace {

using uploadtest::Raised;

// Has to equal the client GUID that the component uses under the shared fixture, because the
// expected tokens are computed from it.
constexpr char16_t kGuid[] = u"{0A1B2C3D-0000-4000-8000-00000000000F}";

// Computes the expected token. The digest is taken over the CAnsiBuffer form of the text, not over
// its UTF-16 units.
std::string Md5Hex(const std::u16string& text) {
  CAnsiBuffer bytes;
  bytes.Assign(text.c_str());
  BYTE digest[kMd5DigestBytes] = {};
  char hex[kMd5HexBufferChars] = {};
  EXPECT_TRUE(Md5Digest(bytes, digest));
  EXPECT_TRUE(Md5DigestToHex(digest, hex, sizeof hex));
  return hex;
}

class RkQsaEngageResponseTest : public uploadtest::UploadFixture {
 protected:
  CComPtr<IXMLDOMDocument> Response(const char16_t* xml) {
    CComPtr<IXMLDOMDocument> document;
    EXPECT_TRUE(SUCCEEDED(CreateXmlDomDocument(document)));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    CComBSTR text(xml);
    // loadXML reports malformed text as S_FALSE, which still counts as success, so the loaded flag
    // has to be checked as well.
    EXPECT_TRUE(SUCCEEDED(document->loadXML(text, &loaded)));
    EXPECT_EQ(loaded, VARIANT_TRUE);
    return document;
  }
  // Gives back whatever stands in the page address after the call, even if an error was raised. A
  // test that passes no hr does not notice a raised error.
  std::string Handle(const char16_t* xml, HRESULT* hr = nullptr, std::u16string* message = nullptr) {
    CComPtr<IXMLDOMDocument> document = Response(xml);
    CString page;
    const HRESULT raised = Raised([&] { m_object->QSA_HandleEngageResponse(page, document); }, message);
    if (hr != nullptr) *hr = raised;
    return Utf16ToUtf8(page.GetString());
  }
};

TEST_F(RkQsaEngageResponseTest, PageAddressCarriesTheTokenOfClientServerAndSalt) {
  const std::string token = Md5Hex(std::u16string(kGuid) + u"srv-42" + kPageTokenSaltDefault);
  // The blanks around the 0 are part of the test: the status still counts as success. Both # signs
  // are replaced by the same token, and &amp; reaches the address as a plain &.
  const std::string page = Handle(
      u"<zem><response status=' 0 '><serverinfo><serverid value='srv-42'/></serverinfo>"
      u"<url value='http://127.0.0.1/album?t=#&amp;again=#'/></response></zem>");
  EXPECT_EQ(page, "http://127.0.0.1/album?t=" + token + "&again=" + token);
  EXPECT_TRUE(Logged(u"Server-ID: srv-42"));
}

TEST_F(RkQsaEngageResponseTest, SaltComesFromTheSettings) {
  ASSERT_TRUE(m_app.WriteProfileString(u"qsa", kPageTokenSaltKey, u"Other123"));
  CString token;
  m_object->MakeStartUrlToken(token, u"pre", u"post");
  // The token covers the first text, the client GUID, the second text and the salt, in that order.
  // The page token above fits this with an empty first text and the server id as the second.
  EXPECT_EQ(Utf16ToUtf8(token.GetString()), Md5Hex(u"pre" + std::u16string(kGuid) + u"postOther123"));
}

TEST_F(RkQsaEngageResponseTest, AddressWithoutHashIsUsedAsItIs) {
  EXPECT_EQ(Handle(u"<zem><response status='0'><url value='http://127.0.0.1/p'/></response></zem>"),
            "http://127.0.0.1/p");
}

TEST_F(RkQsaEngageResponseTest, ServiceErrorsRaiseTheServiceText) {
  struct Case {
    const char16_t* xml;
    const char16_t* text;
  };
  for (const Case& c :
       {Case{u"<zem><response status='3'><error>Kaputt</error></response></zem>", u"Kaputt"},
        Case{u"<zem><response><url value='x'/></response></zem>", u"Server error. Please retry recently. Sorry."},
        Case{u"<zem><response status='zero'/></zem>", u"Server error. Please retry recently. Sorry."},
        Case{u"<other/>", u"Server error. Please retry recently. Sorry."}}) {
    HRESULT hr = S_OK;
    std::u16string message;
    Handle(c.xml, &hr, &message);
    EXPECT_EQ(hr, E_FAIL) << Utf16ToUtf8(c.xml);
    EXPECT_NE(message.find(c.text), std::u16string::npos) << Utf16ToUtf8(message);
  }
}

TEST_F(RkQsaEngageResponseTest, NullDocumentIsAnInternalError) {
  CString page;
  EXPECT_EQ(Raised([&] { m_object->QSA_HandleEngageResponse(page, nullptr); }), E_POINTER);
}

TEST_F(RkQsaEngageResponseTest, ThumbnailsAreWrittenOnRequestAndRemovedAfterwards) {
  // Thumbnails are made for the collected files, so the collection has to come before the
  // response.
  Collect();
  HRESULT hr = S_OK;
  Handle(u"<zem><response status='0'><thumbnail maxwidth='160'/><url value='http://127.0.0.1/'/></response></zem>",
         &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(m_host.lastLimits.purpose, QSA_PURPOSE_THUMBNAIL);
  const LONG maxWidth = m_host.lastLimits.maxWidth, maxHeight = m_host.lastLimits.maxHeight;
  EXPECT_EQ(maxWidth, 160);
  // A limit that the response does not name is passed to the host as -1.
  EXPECT_EQ(maxHeight, -1);
  ASSERT_EQ(m_object->m_TempFiles.GetSize(), 3);
  std::vector<std::string> files;
  for (INT_PTR i = 0; i < m_object->m_TempFiles.GetSize(); ++i) {
    // The Linux names are saved now because deleting the thumbnails also empties the list, and the
    // files must still be looked for afterwards.
    files.push_back(platform::hooks::LinuxFileName(m_object->m_TempFiles[i]));
    ASSERT_FALSE(files.back().empty());
  }
  std::ifstream first(files[0], std::ios::binary);
  // The file holds exactly the bytes the host supplied for the first picture.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>()), m_host.Bytes(0, 0));
  m_object->QSA_DeleteThumbnails();
  for (const std::string& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(m_object->m_TempFiles.GetSize(), 0);
}

TEST_F(RkQsaEngageResponseTest, ThumbnailWithoutLimitsAsksForJpegWithoutSizeLimits) {
  Collect();
  Handle(u"<zem><response status='0'><thumbnail/></response></zem>");
  const DWORD format = m_host.lastLimits.format;
  const LONG maxWidth = m_host.lastLimits.maxWidth, maxHeight = m_host.lastLimits.maxHeight;
  EXPECT_EQ(format, QSA_FILETYPE_JPG);
  EXPECT_EQ(maxWidth, -1);
  EXPECT_EQ(maxHeight, -1);
  m_object->QSA_DeleteThumbnails();
}

TEST_F(RkQsaEngageResponseTest, FailingThumbnailsAreSkippedAndNullBuffersNeverRead) {
  Collect();
  for (const bool nullBuffer : {true, false}) {
    m_host.nullBuffer = nullBuffer;
    // The first round reports success but hands over no buffer, the second fails outright. Both
    // must skip the file and let the response succeed, even without a url element.
    m_host.getFailure = nullBuffer ? S_OK : E_ACCESSDENIED;
    HRESULT hr = E_UNEXPECTED;
    Handle(u"<zem><response status='0'><thumbnail/></response></zem>", &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(m_object->m_TempFiles.GetSize(), 0);
  }
  EXPECT_TRUE(Logged(u"ERR creating thumbnail albIdx=0 fileIdx=0"));
}

TEST_F(RkQsaEngageResponseTest, BufferIsGivenBackWhenTheThumbnailCannotBeWritten) {
  // Used instead of Collect to name a folder that does not exist, so the host delivers its buffers
  // but writing them fails.
  m_object->CB_FillAlbumInformation(u"Z:\\no\\such\\folder");
  Handle(u"<zem><response status='0'><thumbnail/></response></zem>");
  // Counts the calls that begin with "free ". One for each of the three pictures shows that a
  // failed write does not keep the host's buffer.
  EXPECT_EQ(std::count_if(m_host.fileCalls.begin(), m_host.fileCalls.end(),
                          [](const std::string& call) { return call.rfind("free ", 0) == 0; }),
            3);
  EXPECT_EQ(m_object->m_TempFiles.GetSize(), 0);
}

}  // namespace
