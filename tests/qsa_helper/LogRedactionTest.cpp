#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/types/WideString.h"
#include "qsa_helper/LogRedaction.h"

namespace {

struct RedactRow {
  const char* name;
  const char16_t* text;
  const char16_t* expected;
};

class LogRedactionTest : public ::testing::TestWithParam<RedactRow> {};

TEST_P(LogRedactionTest, MasksSecretsAndKeepsTheRest) {
  const CString result = RedactSecrets(CString(GetParam().text));
  EXPECT_EQ(Utf16ToUtf8(result.GetString()), Utf16ToUtf8(GetParam().expected));
}

const RedactRow kRows[] = {
    // Query parameters and form fields.
    {"QueryPassword", u"https://api.example.com/login?user=anna&password=s3cr%21t&lang=de",
     u"https://api.example.com/login?user=anna&password=***&lang=de"},
    {"QueryCaseAndEnd", u"GET /x?PWD=abc&Sid=XYZ123", u"GET /x?PWD=***&Sid=***"},
    {"FormBody", u"username=anna&passwd=hunter2&loginkey=K-99&login_key=L1&remember=1",
     u"username=anna&passwd=***&loginkey=***&login_key=***&remember=1"},
    {"SessionParams", u"sessionid=ab12;session_id=cd34 token=ey.J0 auth=Zm9v key=k1",
     u"sessionid=***;session_id=*** token=*** auth=*** key=***"},
    {"FragmentEnds", u"https://h/p?pass=abc#top", u"https://h/p?pass=***#top"},
    {"EmptyValueStays", u"password=&user=x", u"password=&user=x"},
    {"DottedName", u"user.password=abc", u"user.password=***"},
    {"EscapedAmpersand", u"a=1&amp;pwd=secret&amp;b=2", u"a=1&amp;pwd=***&amp;b=2"},
    // Header lines.
    {"Authorization", u"GET / HTTP/1.1\r\nHost: x\r\nAuthorization: Basic YW5uYTpzZWNyZXQ=\r\nAccept: */*\r\n",
     u"GET / HTTP/1.1\r\nHost: x\r\nAuthorization: ***\r\nAccept: */*\r\n"},
    {"ProxyAuthorization", u"Proxy-Authorization: NTLM TlRMTVNTUAAB\nUser-Agent: Orvek",
     u"Proxy-Authorization: ***\nUser-Agent: Orvek"},
    {"Cookies", u"cookie: SESS=abc; theme=dark\r\nSet-Cookie: SID=31d4d96e407aad42; Path=/; Secure\r\n",
     u"cookie: ***\r\nSet-Cookie: ***\r\n"},
    {"HeaderAtEnd", u"Headers: Accept: text/xml Cookie:a=b", u"Headers: Accept: text/xml Cookie:***"},
    // XML elements and attributes.
    {"XmlElements",
     u"<zem><request name=\"login\"><login>anna</login><password>s3cret</password><loginkey>K9</loginkey>"
     u"</request></zem>",
     u"<zem><request name=\"login\"><login>anna</login><password>***</password><loginkey>***</loginkey>"
     u"</request></zem>"},
    {"XmlElementWithAttributesAndPrefix", u"<ns:SessionId type=\"a\">ABC</ns:SessionId><x/>",
     u"<ns:SessionId type=\"a\">***</ns:SessionId><x/>"},
    {"XmlCdata", u"<password><![CDATA[a<b]]></password>", u"<password>***</password>"},
    {"XmlSelfClosingAndEmpty", u"<password/><token></token>", u"<password/><token></token>"},
    {"XmlUnclosed", u"<sid>abcdef", u"<sid>***"},
    {"XmlAttributes", u"<user name=\"anna\" password=\"p w\" sid='S1' key = \"k\"/>",
     u"<user name=\"anna\" password=\"***\" sid='***' key = \"***\"/>"},
    {"XmlEscapedAttribute", u"password=&quot;abc&quot; next", u"password=&quot;***&quot; next"},
    // Session id in the path of the album service URL.
    {"SessionUrl", u"POST https://album.example.com/xmlapi;A1B2C3D4E5 HTTP/1.1",
     u"POST https://album.example.com/xmlapi;*** HTTP/1.1"},
    {"SessionUrlWithQuery", u"\"http://127.0.0.1:8080/api;sess42?x=1\"", u"\"http://127.0.0.1:8080/api;***?x=1\""},
    {"SessionUrlWithoutPath", u"https://127.0.0.1:9000;S3SS10N", u"https://127.0.0.1:9000;***"},
    {"UrlUserPassword", u"ftp://anna:s3cr;t@files.example.com/up;SID9 done",
     u"ftp://anna:***@files.example.com/up;*** done"},
    {"UrlUserWithoutPasswordStays", u"https://anna@example.com/a", u"https://anna@example.com/a"},
    // JSON members.
    {"Json", u"{\"user\":\"anna\", \"password\" : \"a\\\"b\", \"token\":12345}",
     u"{\"user\":\"anna\", \"password\" : \"***\", \"token\":***}"},
    // Texts that stay as they are.
    {"KeyboardStays", u"keyboard=1&monkey=2&passport=3&tokens=4&keys=5",
     u"keyboard=1&monkey=2&passport=3&tokens=4&keys=5"},
    {"PlainTextStays", u"LOG_WRITE[File: a.cpp, Line: 7]\nUpload of 3 files done, key pressed",
     u"LOG_WRITE[File: a.cpp, Line: 7]\nUpload of 3 files done, key pressed"},
    {"UrlWithoutSessionStays", u"https://album.example.com/xmlapi?lang=de",
     u"https://album.example.com/xmlapi?lang=de"},
    {"OtherHeadersStay", u"Content-Type: text/xml; charset=utf-8\r\nX-Cookie-Count: 2",
     u"Content-Type: text/xml; charset=utf-8\r\nX-Cookie-Count: 2"},
    {"OtherElementsStay", u"<passwordHint>my cat</passwordHint><keyword>k</keyword>",
     u"<passwordHint>my cat</passwordHint><keyword>k</keyword>"},
    {"Empty", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Texts, LogRedactionTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RedactRow>& info) { return std::string(info.param.name); });

// Secrets in every supported form, mixed at random with harmless parts and separators, never survive.
TEST(LogRedactionMixTest, NoSecretSurvivesAnyMix) {
  const std::u16string forms[] = {
      u"password=S3CR3T",      u"?sid=S3CR3T",           u"<pwd>S3CR3T</pwd>",
      u"token='S3CR3T'",       u"Cookie: a=S3CR3T; b=1", u"Authorization: S3CR3T",
      u"\"auth\": \"S3CR3T\"", u"http://h/x;S3CR3T",     u"http://u:S3CR3T@h/",
      u"<a key=\"S3CR3T\"/>",  u"login_key=S3CR3T",      u"<ns:Pass a=\"1\">S3CR3T</ns:Pass>",
      u"X-Api-Key: S3CR3T",    u"Bearer S3CR3T",         u"bob:S3CR3T@proxy:8080",
      u"access_token=S3CR3T",  u"pass%77ord=S3CR3T",     u"http://u:p/S3CR3T@h/",
      u"{\"a\":{\"pass\\u0077ord\":\"S3CR3T\"}}",    u"<param name=\"password\" value=\"S3CR3T\">",
      u"{\"secret\":[\"a\",\"S3CR3T\"]}",
      // One more of every pass, so that a pass that loses a case shows here.
      u"Proxy-Authorization: Basic S3CR3T",       u"Set-Cookie: S3CR3T",
      u"Authorization: Basic\r\n S3CR3T",         u"bearer S3CR3T",
      u"retry with Basic S3CR3T==",               u"ftp://u:S3CR3T@h",
      u"https://h/p;S3CR3T?x=1",                   u"<input type=\"password\" value=\"S3CR3T\">",
      u"<meta name=\"csrf-token\" content=\"S3CR3T\">",    u"<x pass&#119;ord=\"S3CR3T\"/>",
      u"password=&quot;S3CR3T&quot;",             u"<a:AccessToken>S3CR3T</a:AccessToken>",
      u"{\"apiKey\": S3CR3T}",                     u"{\"x\":\"a\\\":\", \"sid\":\"S3CR3T\"}",
      u"{\"credentials\":{\"v\":\"S3CR3T\"}}",      u"access%5Ftoken=S3CR3T",
      u"login failed, token: S3CR3T, retrying"};
  const std::u16string noise[] = {u"keyboard=1", u"<x>y</x>", u"Host: h", u"",          u"a:b",     u"<",
                                  u"=",          u"\"",       u";",       u"://",       u"@",       u"'",
                                  u"{",          u"[",        u"&amp;",   u"albumid=3", u":",       u"passwordHint=z",
                                  u"b",          u"B",        u"Basic realm=\"x\"", u"bearer token", u"a@b", u"x://",
                                  u"</",         u"/>",       u"\\",      u"%",         u"&#",      u"mailto:a@b",
                                  u"12:30",      u"{\"n\":1}", u"<input type=\"text\" value=\"v\">"};
  const std::u16string separators[] = {u"&", u"\r\n", u" ", u"\n", u"\t"};
  std::mt19937 random(12345);
  for (int round = 0; round < 10000; ++round) {
    std::u16string text;
    const int parts = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < parts; ++i) {
      text += random() % 2 ? forms[random() % std::size(forms)] : noise[random() % std::size(noise)];
      text += separators[random() % std::size(separators)];
    }
    const std::u16string result = RedactSecrets(CString(text)).GetString();
    if (result.find(u"S3CR3T") != std::u16string::npos) {
      ADD_FAILURE() << Utf16ToUtf8(text) << " -> " << Utf16ToUtf8(result);
      break;
    }
  }
}

// Texts of a million characters built to make a scan go back or ahead again and again still finish (a scan that is
// not linear would take hours) and still mask the secrets around them.
struct LongRow {
  const char* name;
  const char16_t* piece;
};

class LogRedactionLongTest : public ::testing::TestWithParam<LongRow> {};

TEST_P(LogRedactionLongTest, FinishesAndMasks) {
  std::u16string text = u"password=S3CR3T\n";
  while (text.size() < 1000000) text += GetParam().piece;
  text += u"\ntoken=S3CR3T";
  const std::u16string result = RedactSecrets(CString(text)).GetString();
  EXPECT_EQ(result.find(u"S3CR3T"), std::u16string::npos);
  EXPECT_EQ(result.substr(0, 13), u"password=***\n");
}

const LongRow kLongRows[] = {
    {"Colons", u"a:"},         {"SemicolonAssignments", u"a;="}, {"JsonNameColons", u"\":"},
    {"Backslashes", u"\\"},   {"UserParts", u"a:b@"},           {"OpenPasswordTags", u"<pwd "},
    {"Tags", u"<a b=\"c\">"}, {"Bearers", u"Bearer "},          {"Schemes", u"x://"},
    {"FoldedLines", u"\r\n "}, {"EntityNames", u"&#1;"},          {"PasswordElements", u"<password>"},
};

INSTANTIATE_TEST_SUITE_P(Texts, LogRedactionLongTest, ::testing::ValuesIn(kLongRows),
                         [](const ::testing::TestParamInfo<LongRow>& info) { return std::string(info.param.name); });

}  // namespace
