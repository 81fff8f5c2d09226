// The export, podcast and partner-download records asked of the host: what each answers or raises when the host
// lacks the interface, gives no pointer or fails, and the partner record's size field and terminated texts.
#include <gtest/gtest.h>

#include <string>

#include "qsa/base/RkQsaException.h"
#include "tests/qsa/base/RaisedError.h"
#include "tests/qsa/core/RkQsaHostFake.h"
#include "tests/qsa/core/RkQsaTestSupport.h"

namespace {

using qsatest::Raised;

using rkqsatest::AppFixture;
using rkqsatest::FakeHost;

// The using declarations lift the members these tests need out of the base class, so a test can
// call the record queries directly and set the callback pointer itself.
class RecordProbe : public CRkQsa2 {
 public:
  RecordProbe() : CRkQsa2(nullptr) {}
  using CRkQsa::CB_GetExportInfo;
  using CRkQsa::CB_GetPodcastInfo;
  using CRkQsa::CB_GetQuimbrelDownload;
  using CRkQsa::CB_GetQuimbrelSetting;
  using CRkQsa::m_pCallback;
};

class RkQsaHostRecordsTest : public AppFixture {
 protected:
  RkQsaHostRecordsTest() { m_object->m_pCallback = m_host.Unknown(); }
  ~RkQsaHostRecordsTest() override {
    // The pointer was assigned directly, so it is cleared before the last Release and the object
    // ends without seeing it. A count of 0 on the host afterwards shows that the queries gave back
    // each reference they took.
    m_object->m_pCallback = nullptr;
    EXPECT_EQ(m_object->Release(), 0u);
    EXPECT_EQ(m_host.refs, 0);
  }

  FakeHost m_host;
  RecordProbe* m_object = new RecordProbe();
};

TEST_F(RkQsaHostRecordsTest, ExportAndPodcastFactsComeFromTheHostOrTellWhyNot) {
  TQsaExportInfo exportInfo{};
  TQsaPodcastInfo podcast{};
  HRESULT answer = S_OK;
  // Raised gives S_OK when the call raises nothing, so the method's own result is caught
  // separately in answer.
  EXPECT_EQ(Raised([&] { answer = m_object->CB_GetExportInfo(&exportInfo); }), S_OK);
  EXPECT_EQ(answer, E_NOINTERFACE);
  // The host now refuses with E_FAIL. Only the podcast query is tried with it, and the refusal
  // surfaces as a raised E_POINTER.
  m_host.notOffered = E_FAIL;
  EXPECT_EQ(Raised([&] { m_object->CB_GetPodcastInfo(&podcast); }), E_POINTER) << "no pointer, not E_NOINTERFACE";
  m_host.Offer(IID_IRkQsaCB_ExportInfo);
  m_host.Offer(IID_IRkQsaCB_PodcastInfo);
  EXPECT_EQ(m_object->CB_GetExportInfo(&exportInfo), S_OK);
  EXPECT_EQ(exportInfo.flash, 1u);
  m_host.answer = E_ACCESSDENIED;
  EXPECT_EQ(m_object->CB_GetPodcastInfo(&podcast), E_ACCESSDENIED) << "the host's result, not raised";
  m_object->m_pCallback = nullptr;
  EXPECT_EQ(Raised([&] { m_object->CB_GetExportInfo(&exportInfo); }), E_POINTER);
}

TEST_F(RkQsaHostRecordsTest, PartnerDownloadRecordsCarryTheirSizeAndEndInsideTheirFields) {
  TQuimbrelDownloadInfo info;
  // Here an interface the host does not offer raises, while the export query above returned
  // E_NOINTERFACE as its result.
  EXPECT_EQ(Raised([&] { m_object->CB_GetQuimbrelDownload(&info); }), E_POINTER) << "not offered";
  m_host.Offer(IID_IRkQsaCB_Quimbrel);
  m_host.quimbrelUrl = u"https://partner.invalid/";
  EXPECT_EQ(Raised([&] { m_object->CB_GetQuimbrelDownload(&info); }), S_OK);
  EXPECT_EQ(m_host.quimbrelSizeSeen, 6185u);
  EXPECT_EQ(m_host.lastRecordCall, "download");
  // Element 1023 must be 0, because the string built on the next line reads up to the first
  // terminator.
  EXPECT_EQ(info.m_URL[1023], 0);
  EXPECT_EQ(std::u16string(info.m_URL).substr(0, 24), u"https://partner.invalid/");
  EXPECT_EQ(Raised([&] { m_object->CB_GetQuimbrelSetting(&info); }), S_OK);
  EXPECT_EQ(m_host.lastRecordCall, "setting");
  // A failure of the host is raised for a partner record; the podcast query handed it back.
  m_host.answer = E_ABORT;
  EXPECT_EQ(Raised([&] { m_object->CB_GetQuimbrelSetting(&info); }), E_ABORT);
}

}  // namespace
