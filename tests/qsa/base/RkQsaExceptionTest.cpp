// The component's exceptions: raising and catching as pointers, the logged raise, messages from the string table,
// the support-information line and the message box of ShowQsaError.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#include "ScopedStringTable.h"
#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/system/Resources.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/VersionInfo.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogRingBuffer.h"

namespace {

const std::u16string kMessage71 = u"Bei der Benutzung der Microsoft-XML-Funktionen ist ein Fehler aufgetreten.";
const std::u16string kGeneralError = u"Allgemeiner Fehler der Online Komponenten.";

// The product version of the component's own module file, as its version record gives it.
std::u16string ComponentVersion() {
  WCHAR path[4096] = {};
  GetModuleFileNameW(platform::ComponentModule(), path, 4096);
  return std::u16string(GetProductVersion(CString(path)).GetString());
}

struct BoxCall {
  std::u16string text;
  UINT type;
  std::u16string caption;
};

// Runs each test with a ring buffer as the log and a message-box responder that records the boxes.
class RkQsaExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedLog = g_pBasicLog;
    g_pBasicLog = &m_log;
    m_savedResponder = platform::SetMessageBoxResponder([this](HWND, std::u16string text, std::u16string caption, UINT type) {
      m_boxes.push_back({std::move(text), type, std::move(caption)});
      return IDOK;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(m_savedResponder);
    g_pBasicLog = m_savedLog;
  }

  // The texts (after the prefix) of the lines logged since the previous call, with their level names.
  std::vector<std::u16string> TakeLogLines() {
    std::u16string all;
    m_ring.ReadAll(
        [](LPCWSTR text, UINT count, void* context) { static_cast<std::u16string*>(context)->append(text, count); },
        &all);
    std::vector<std::u16string> lines;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find(u"\r\n", at);
      lines.push_back(all.substr(at, end - at));
      at = end == std::u16string::npos ? all.size() : end + 2;
    }
    return lines;
  }

  static std::u16string Message(const CException& e, UINT size = 8192) {
    std::vector<WCHAR> buffer(size + 1, u'#');
    if (!e.GetErrorMessage(buffer.data(), size)) return u"<none>";
    return buffer.data();
  }

  std::vector<BoxCall> m_boxes;

 private:
  C_BasicLog_LogOut_RingBuffer m_ring{0x10000};
  C_BasicLog_Log m_log{&m_ring};
  C_BasicLog_Log* m_savedLog = nullptr;
  platform::MessageBoxResponder m_savedResponder;
};

TEST_F(RkQsaExceptionTest, RaisedAsPointerCaughtAsClassLibraryExceptionAndLogged) {
  CRkQsaException* raised = nullptr;
  try {
    throw new CRkQsaException(u"qsa\\transport\\xmlhelper.cpp", 205, E_FAIL, 71);
  } catch (CException* e) {
    raised = dynamic_cast<CRkQsaException*>(e);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(std::u16string(raised->m_strSourceFile), u"xmlhelper.cpp");
    EXPECT_EQ(raised->m_nLine, 205);
    EXPECT_EQ(raised->m_hr, static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(std::u16string(raised->m_strMessage), kMessage71);
    EXPECT_EQ(raised->m_bConstructing, 0);
    EXPECT_EQ(raised->m_bSupportInfo, 1);
    EXPECT_TRUE(raised->m_strPageName.IsEmpty());
    const std::u16string expected = winfmt::Format(u"THROW EXCEPTION (this=%08lx) xmlhelper.cpp, 205, 0x80004005, %s",
                                                   static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(raised)), kMessage71);
    const std::vector<std::u16string> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(u" LOG_ERR     "), std::u16string::npos) << Utf16ToUtf8(lines[0]);
    EXPECT_TRUE(lines[0].ends_with(u"\t" + expected)) << Utf16ToUtf8(lines[0]);
    e->Delete();
  }
  EXPECT_NE(raised, nullptr);
}

TEST_F(RkQsaExceptionTest, SourceFileKeepsNameAndExtensionOnly) {
  struct Row {
    LPCWSTR path;
    std::u16string file;
  };
  const Row rows[] = {{u"qsa\\orvekqsaobject", u"orvekqsaobject"},
                      {u"C:\\work\\qsa\\base\\a.b.cpp", u"a.b.cpp"},
                      {u"/work/main/qsa/base/RkQsaException.cpp", u"RkQsaException.cpp"},
                      {u"plain.cpp", u"plain.cpp"},
                      {nullptr, u""}};
  for (const Row& row : rows) {
    CRkQsaException e(row.path, 1, E_FAIL, 0);
    EXPECT_EQ(std::u16string(e.m_strSourceFile), row.file);
  }
}

TEST_F(RkQsaExceptionTest, MessagesAreStringsFormattedWithTheirArguments) {
  struct Row {
    UINT id;
    CRkQsaException* e;
    std::u16string message;
  };
  const CString url(u"http://127.0.0.1:8080/zem");
  const Row rows[] = {
      {64, new CRkQsaException(nullptr, 1, CLASS_E_CLASSNOTAVAILABLE, 64, 7L),
       u"Der gewünschte Programmservice (Servicenummer 7) ist derzeit nicht verfügbar."},
      {79, new CRkQsaException(nullptr, 1, E_FAIL, 79, url),
       u"Beim Absenden einer Serveranforderung ist ein Fehler aufgetreten. Vermutlich besteht keine Verbindung zum "
       u"Internet.\r\n\r\nURL: http://127.0.0.1:8080/zem"},
      {0, new CRkQsaException(nullptr, 1, E_FAIL, 0, u"ignored"), kGeneralError},
      {9999, new CRkQsaException(nullptr, 1, E_ACCESSDENIED, 9999), u""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(std::u16string(row.e->m_strMessage), row.message) << "id " << row.id;
    row.e->Delete();
  }
}

TEST_F(RkQsaExceptionTest, LongMessagesAreCutAtTheCap) {
  const std::u16string reason(5000, u'x');
  CRkQsaException e(nullptr, 1, E_FAIL, 77, reason);
  EXPECT_EQ(e.m_strMessage.GetLength(), CRkQsaException::kMaxMessageChars);
  EXPECT_TRUE(
      std::u16string(e.m_strMessage).starts_with(u"Der ORVEK Online Album Server lieferte einen Fehler:\r\n\r\nxxx"));
}

CRkQsaException* RaiseWithArgumentList(UINT id, ...) {
  va_list args;
  va_start(args, id);
  auto* e = new CRkQsaException(u"qsa\\mandators", 42, E_FAIL, id, args);
  va_end(args);
  return e;
}

TEST_F(RkQsaExceptionTest, ArgumentListConstructorFormatsTheSame) {
  CRkQsaException* e = RaiseWithArgumentList(52, static_cast<LONG>(12));
  EXPECT_EQ(std::u16string(e->m_strMessage), u"Musikdatei wird geladen... 12 Dateien zum Download vorgemerkt...");
  EXPECT_EQ(std::u16string(e->m_strSourceFile), u"mandators");
  e->Delete();
  e = RaiseWithArgumentList(107, u"http://127.0.0.1/setup");
  EXPECT_EQ(std::u16string(e->m_strMessage),
            u"Bitte laden Sie die Software unter http://127.0.0.1/setup herunter und installieren diese.");
  e->Delete();
}

TEST_F(RkQsaExceptionTest, ErrorMessageEndsWithTheSupportLine) {
  const std::u16string version = ComponentVersion();
  ASSERT_EQ(std::count(version.begin(), version.end(), u'.'), 3) << Utf16ToUtf8(version);
  CRkQsaException e(u"qsa\\transport\\xmlhelper.cpp", 205, E_FAIL, 71);
  const std::u16string support =
      u"\r\n\r\nSupport-Information:\r\n\tOrvekQsa, v " + version + u", 0x80004005, xmlhelper.cpp, 205";
  EXPECT_EQ(Message(e), kMessage71 + support);
  CRkQsaException cancelled(u"dlg.cpp", 9, static_cast<HRESULT>(1223), 58);
  EXPECT_TRUE(Message(cancelled).ends_with(u"OrvekQsa, v " + version + u", 0x000004c7, dlg.cpp, 9"));
  e.m_bSupportInfo = 0;
  EXPECT_EQ(Message(e), kMessage71);
}

TEST_F(RkQsaExceptionTest, ErrorMessageCutsToTheCallersBuffer) {
  CRkQsaException e(nullptr, 1, E_FAIL, 71);
  std::vector<WCHAR> buffer(12, u'#');
  EXPECT_FALSE(e.GetErrorMessage(buffer.data(), 0));
  EXPECT_EQ(buffer[0], u'#');
  ASSERT_TRUE(e.GetErrorMessage(buffer.data(), 10));
  EXPECT_EQ(std::u16string(buffer.data()), kMessage71.substr(0, 9));
  EXPECT_EQ(buffer[10], u'#');
  UINT help = 77;
  ASSERT_TRUE(e.GetErrorMessage(buffer.data(), 1, &help));
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(help, 0u);
}

TEST_F(RkQsaExceptionTest, SecretsInArgumentsReachNeitherLogNorMessageNorBox) {
  const CString url(u"https://anna:geheim77@127.0.0.1/zem;SESSION4711?password=pw4711&x=1");
  ShowQsaError(u"httpfile.cpp", 88, E_FAIL, 79, url);
  ASSERT_EQ(m_boxes.size(), 1u);
  CRkQsaException e(u"httpfile.cpp", 88, E_FAIL, 79, url);
  std::u16string texts = m_boxes[0].text + Message(e);
  for (const std::u16string& line : TakeLogLines()) texts += line;
  for (const std::u16string secret : {u"geheim77", u"SESSION4711", u"pw4711"}) {
    EXPECT_EQ(texts.find(secret), std::u16string::npos) << Utf16ToUtf8(secret);
  }
  EXPECT_NE(texts.find(u"127.0.0.1"), std::u16string::npos);
}

TEST_F(RkQsaExceptionTest, ShowQsaErrorShowsTheMessageWithAnOkButton) {
  ShowQsaError(u"qsa\\transport\\httpfile.cpp", 300, E_FAIL, 79, u"http://127.0.0.1/upload");
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].type, static_cast<UINT>(MB_OK));
  EXPECT_TRUE(m_boxes[0].text.starts_with(u"Beim Absenden einer Serveranforderung"));
  EXPECT_TRUE(m_boxes[0].text.ends_with(u"0x80004005, httpfile.cpp, 300")) << Utf16ToUtf8(m_boxes[0].text);
  // The log breaks the message at its line feeds: the raise, an empty line and the URL line.
  const std::vector<std::u16string> lines = TakeLogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(u"THROW EXCEPTION"), std::u16string::npos);
  EXPECT_TRUE(lines[2].ends_with(u"\tURL: http://127.0.0.1/upload")) << Utf16ToUtf8(lines[2]);
}

TEST_F(RkQsaExceptionTest, ShowQsaErrorWithResultZeroShowsAndLogsNothing) {
  ShowQsaError(u"httpfile.cpp", 300, S_OK, 79, u"http://127.0.0.1/");
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(RkQsaExceptionTest, ReportErrorShowsTheSameText) {
  CRkQsaException e(u"x.cpp", 3, E_POINTER, 67);
  e.ReportError(MB_OK | MB_ICONEXCLAMATION, 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, Message(e));
  EXPECT_EQ(m_boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(RkQsaExceptionTest, MimeFilterExceptionLogsNothingAndNamesTheFileVersion) {
  // The component's record gives file and product version the same numbers.
  const std::u16string version = ComponentVersion();
  try {
    throw new CRkException(u"browser\\mimefilter.cpp", 17, E_OUTOFMEMORY, 0);
  } catch (CException* e) {
    auto* raised = dynamic_cast<CRkException*>(e);
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(dynamic_cast<CRkQsaException*>(e), nullptr);
    EXPECT_EQ(std::u16string(raised->m_strMessage), kGeneralError);
    EXPECT_EQ(Message(*raised), kGeneralError + u"\r\n\r\nSupport-Information:\r\n\tOrvekMimeFilter, v " + version +
                                    u", 0x8007000e, mimefilter.cpp, 17");
    e->Delete();
  }
  CRkException formatted(nullptr, 1, E_FAIL, 64, 3L);
  EXPECT_EQ(std::u16string(formatted.m_strMessage),
            u"Der gewünschte Programmservice (Servicenummer 3) ist derzeit nicht verfügbar.");
  EXPECT_TRUE(TakeLogLines().empty());
}

// A language resource library with its own wording of string 71, made the current resource module.
class LanguageModuleTest : public RkQsaExceptionTest {
 protected:
  void SetUp() override {
    RkQsaExceptionTest::SetUp();
    m_table.emplace(71, u"XML failure in %s.", 0x0409);
  }
  void TearDown() override {
    m_table.reset();
    RkQsaExceptionTest::TearDown();
  }

 private:
  std::optional<ScopedStringTable> m_table;
};

TEST_F(LanguageModuleTest, MessageComesFromTheCurrentResourceModule) {
  CRkQsaException e(nullptr, 1, E_FAIL, 71, u"loadXML");
  EXPECT_EQ(std::u16string(e.m_strMessage), u"XML failure in loadXML.");
}

}  // namespace
