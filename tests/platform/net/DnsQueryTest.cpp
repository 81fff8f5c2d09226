#include "platform/net/DnsQuery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/types/ErrorCodes.h"

namespace {

struct RecordListFree {
  void operator()(DNS_RECORDW* list) const { DnsFree(list, DnsFreeRecordList); }
};
using RecordList = std::unique_ptr<DNS_RECORDW, RecordListFree>;

RecordList Query(const char16_t* name, WORD type, DNS_STATUS* status) {
  PDNS_RECORD results = nullptr;
  *status = DnsQuery_W(name, type, DNS_QUERY_BYPASS_CACHE, nullptr, &results, nullptr);
  return RecordList(results);
}

TEST(DnsQuery, AnswersLocalhostWithItsIPv4Address) {
  DNS_STATUS status = -1;
  const RecordList list = Query(u"localhost", DNS_TYPE_A, &status);
  ASSERT_EQ(status, ERROR_SUCCESS);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->wType, DNS_TYPE_A);
  EXPECT_EQ(list->wDataLength, sizeof(DNS_A_DATA));
  EXPECT_EQ(std::u16string(list->pName), u"localhost");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&list->Data.A.IpAddress);
  EXPECT_EQ(bytes[0], 127);
  EXPECT_EQ(bytes[3], 1);
}

TEST(DnsQuery, AnswersIPv6AddressesForTypeAaaa) {
  DNS_STATUS status = -1;
  const RecordList list = Query(u"::1", DNS_TYPE_AAAA, &status);
  ASSERT_EQ(status, ERROR_SUCCESS);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Data.AAAA.Ip6Address[15], 1);
  EXPECT_EQ(list->pNext, nullptr);
}

struct FailureRow {
  const char16_t* name;
  WORD type;
  DNS_STATUS status;
};

class DnsQueryFailures : public ::testing::TestWithParam<FailureRow> {};

TEST_P(DnsQueryFailures, ReturnNoRecords) {
  DNS_STATUS status = -1;
  const RecordList list = Query(GetParam().name, GetParam().type, &status);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(list, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, DnsQueryFailures,
                         ::testing::Values(FailureRow{u"nowhere.invalid", DNS_TYPE_A, DNS_ERROR_RCODE_NAME_ERROR},
                                           FailureRow{u"::1", DNS_TYPE_A, DNS_INFO_NO_RECORDS},
                                           FailureRow{u"127.0.0.1", DNS_TYPE_AAAA, DNS_INFO_NO_RECORDS},
                                           FailureRow{u"localhost", 15, ERROR_NOT_SUPPORTED}));

TEST(DnsQuery, RefusesMissingArgumentsAndExtraServers) {
  PDNS_RECORD results = nullptr;
  int extra = 0;
  EXPECT_EQ(DnsQuery_W(nullptr, DNS_TYPE_A, 0, nullptr, &results, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DnsQuery_W(u"localhost", DNS_TYPE_A, 0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DnsQuery_W(u"localhost", DNS_TYPE_A, 0, &extra, &results, nullptr), ERROR_INVALID_PARAMETER);
  DnsFree(nullptr, DnsFreeRecordList);
}

}  // namespace
