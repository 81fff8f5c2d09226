#include <gtest/gtest.h>

#include <string>

#include "platform/types/WideString.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// The secret in every row is "S3CR3T"; shown is a part of the text that must stay readable (the name).
struct SecretRow {
  const char* label;
  const char16_t* text;
  const char16_t* shown;
};

class SecretSpellingTest : public ::testing::TestWithParam<SecretRow> {};

TEST_P(SecretSpellingTest, SecretGoesAndNameStays) {
  const std::u16string result = RedactSecrets(CString(GetParam().text)).GetString();
  EXPECT_EQ(result.find(u"S3CR3T"), std::u16string::npos) << Utf16ToUtf8(result);
  EXPECT_NE(result.find(u"***"), std::u16string::npos) << Utf16ToUtf8(result);
  EXPECT_NE(result.find(GetParam().shown), std::u16string::npos) << Utf16ToUtf8(result);
}

const SecretRow kSecretRows[] = {
    // Names in queries and forms: whole words, words joined in camel case, '_', '-' and '.', and words run together.
    {"AccessToken", u"a=1&access_token=S3CR3T&b=2", u"access_token=***&b=2"},
    {"RefreshToken", u"refresh_token=S3CR3T", u"refresh_token="},
    {"AuthToken", u"auth_token=S3CR3T", u"auth_token="},
    {"AuthTokenCamel", u"authToken=S3CR3T", u"authToken="},
    {"ApiKeyUnderscore", u"api_key=S3CR3T", u"api_key="},
    {"ApiKeyCamel", u"apiKey=S3CR3T", u"apiKey="},
    {"ApiKeyDash", u"api-key=S3CR3T", u"api-key="},
    {"ApiKeyCapitals", u"APIKey=S3CR3T", u"APIKey="},
    {"ApiKeyJoined", u"apikey=S3CR3T", u"apikey="},
    {"AccessKey", u"access_key=S3CR3T", u"access_key="},
    {"PrivateKey", u"private.key=S3CR3T", u"private.key="},
    {"SecretKey", u"secretKey=S3CR3T", u"secretKey="},
    {"PassKey", u"passkey=S3CR3T", u"passkey="},
    {"KeyAlone", u"key=S3CR3T", u"key="},
    {"ClientSecret", u"client_secret=S3CR3T", u"client_secret="},
    {"Secret", u"secret=S3CR3T", u"secret="},
    {"Sig", u"?sig=S3CR3T&x=1", u"?sig=***&x=1"},
    {"Signature", u"signature=S3CR3T", u"signature="},
    {"Credentials", u"credentials=S3CR3T", u"credentials="},
    {"PhpSessionId", u"PHPSESSID=S3CR3T", u"PHPSESSID="},
    {"JavaSessionId", u"JSESSIONID=S3CR3T", u"JSESSIONID="},
    {"AspSessionId", u"ASP.NET_SessionId=S3CR3T", u"ASP.NET_SessionId="},
    {"Session", u"session=S3CR3T", u"session="},
    {"Pw", u"pw=S3CR3T", u"pw="},
    {"AccessPass", u"access_pass=S3CR3T", u"access_pass="},
    {"OAuthToken", u"oauth_token=S3CR3T", u"oauth_token="},
    {"OAuth2", u"oauth2=S3CR3T", u"oauth2="},
    {"PasswordWithDigit", u"password2=S3CR3T", u"password2="},
    {"NewPassword", u"new_password=S3CR3T", u"new_password="},
    {"PasswordConfirmation", u"password_confirmation=S3CR3T", u"password_confirmation="},
    {"PasswordHash", u"passwordMd5=S3CR3T", u"passwordMd5="},
    {"Passphrase", u"passphrase=S3CR3T", u"passphrase="},
    {"CookieParameter", u"cookie=S3CR3T", u"cookie="},
    {"AuthorizationParameter", u"Authorization=S3CR3T", u"Authorization="},
    // Names with escapes are decoded before they are judged.
    {"PercentEncodedName", u"user=anna&pass%77ord=S3CR3T", u"pass%77ord=***"},
    {"PercentEncodedUnderscore", u"access%5Ftoken=S3CR3T", u"access%5Ftoken="},
    {"EntityInAttributeName", u"<user pass&#119;ord=\"S3CR3T\"/>", u"pass&#119;ord=\"***\""},
    {"HexEntityInAttributeName", u"<user pass&#x77;ord='S3CR3T'/>", u"pass&#x77;ord='***'"},
    // Header lines and "name: value" lines.
    {"XApiKey", u"Host: h\r\nX-Api-Key: S3CR3T\r\nAccept: */*\r\n", u"X-Api-Key: ***\r\nAccept: */*"},
    {"XAuthToken", u"X-Auth-Token: S3CR3T", u"X-Auth-Token: "},
    {"XSessionId", u"X-Session-Id: S3CR3T", u"X-Session-Id: "},
    {"TokenHeader", u"Token: S3CR3T", u"Token: "},
    {"HeaderWithoutBlank", u"x-api-key:S3CR3T", u"x-api-key:"},
    {"FoldedAuthorization", u"Authorization: Basic\r\n S3CR3T\r\nAccept: */*", u"Authorization: ***\r\n ***\r\nAccept"},
    {"FoldedAuthorizationTab", u"Authorization: Digest user=\"a\",\r\n\tresponse=\"S3CR3T\"\r\nHost: h",
     u"Authorization: ***\r\n\t***\r\nHost: h"},
    {"FoldedCookie", u"Cookie: a=1;\n b=S3CR3T\nHost: h", u"Cookie: ***\n ***\nHost: h"},
    {"YamlPassword", u"user: anna\npassword: S3CR3T\nport: 80", u"password: ***\nport: 80"},
    {"YamlIndented", u"db:\n  client_secret: S3CR3T\n", u"  client_secret: "},
    {"YamlNested", u"credentials:\n  user: anna\n  value: S3CR3T\nport: 1", u"credentials:"},
    // In a block of equally indented lines, the line after a secret one is its own.
    {"IndentedBlockLine", u"\t\tpassword: S3CR3T\n\t\turl: http://h/a\n", u"\t\tpassword: ***\n\t\turl: http://h/a\n"},
    {"NameInsideALine", u"login failed, token: S3CR3T, retrying", u"token: ***, retrying"},
    // A bare Authorization scheme anywhere.
    {"BearerAfterAssignment", u"Authorization=Bearer S3CR3T", u"Authorization="},
    {"BearerAlone", u"Bearer S3CR3T.ab-c_d~e+f/g", u"Bearer ***"},
    {"BasicInText", u"retrying with Basic S3CR3T= now", u"Basic *** now"},
    {"BasicQuoted", u"{\"h\":\"Basic S3CR3T==\"}", u"{\"h\":\"Basic ***\"}"},
    // User parts of addresses.
    {"UrlPasswordWithSlash", u"http://bob:p/S3CR3T@host/x", u"http://bob:***@host/x"},
    {"UrlPasswordWithHash", u"http://bob:S3CR3T#x@host/", u"http://bob:***@host/"},
    {"UrlPasswordWithQuestionMark", u"http://bob:S3CR3T?x@host/", u"http://bob:***@host/"},
    {"UrlPasswordWithColon", u"https://bob:S3:CR3T@host:8443/a", u"https://bob:***@host:8443/a"},
    {"ProxyWithoutScheme", u"proxy bob:S3CR3T@proxy:8080 used", u"bob:***@proxy:8080 used"},
    {"ProxyAfterAColon", u"a :&bob:S3CR3T@proxy:8080", u"bob:***@proxy:8080"},
    {"ProxyInTheQueryOfAnAddressWithAPort", u"https://h:8443/p;x?a=1&bob:S3CR3T@proxy:8080",
     u"bob:***@proxy:8080"},
    {"ProxySetting", u"proxy=bob:p/S3CR3T@proxy.example.com:3128", u"proxy=bob:***@proxy.example.com:3128"},
    {"SessionUrlBeforeAParameter", u"http://h/x;sess,token='S3CR3T'", u"token='***'"},
    // Elements and attributes named like secrets, and tags that name their secret value.
    {"ParamNamedPassword", u"<param name=\"password\" value=\"S3CR3T\">", u"<param name=\"password\" value=\"***\">"},
    {"ParamValueFirst", u"<PARAM VALUE='S3CR3T' NAME='authToken'/>", u"NAME='authToken'"},
    {"InputOfTypePassword", u"<input type=\"password\" name=\"p\" value=\"S3CR3T\"/>", u"type=\"password\""},
    {"OpenQuoteBeforeTheTag", u"<a b=\"\n<input type=\"password\" value=\"S3CR3T\">", u"type=\"password\""},
    {"MetaToken", u"<meta name=\"csrf-token\" content=\"S3CR3T\">", u"name=\"csrf-token\""},
    {"ElementPassword", u"<password>S3CR3T</password>", u"<password>***</password>"},
    {"ElementAccessToken", u"<a:AccessToken>S3CR3T</a:AccessToken>", u"<a:AccessToken>***</a:AccessToken>"},
    {"AttributePassword", u"<user password=\"S3CR3T\"/>", u"password=\"***\""},
    {"AttributeApiKey", u"<x api_key='S3CR3T'>", u"api_key='***'"},
    // JSON members at any depth, with escaped names, and secret objects and arrays as a whole.
    {"JsonNestedEscapedName", u"{\"a\":{\"pass\\u0077ord\":\"S3CR3T\"}}", u"{\"a\":{\"pass\\u0077ord\":\"***\"}}"},
    {"JsonSecretObject", u"{\"credentials\":{\"user\":\"bob\",\"value\":\"S3CR3T\"},\"n\":1}",
     u"{\"credentials\":***,\"n\":1}"},
    {"JsonSecretArray", u"{\"secret\":[\"a\",\"S3CR3T\"],\"n\":1}", u"{\"secret\":***,\"n\":1}"},
    {"JsonTokenAndItsType", u"{\"access_token\":\"S3CR3T\",\"token_type\":\"bearer\"}",
     u"\"access_token\":\"***\",\"token_type\":\"bearer\""},
    {"JsonLiteral", u"{\"apiKey\": S3CR3T}", u"\"apiKey\": ***}"},
    {"JsonEscapedQuoteInValue", u"{\"x\":\"a\\\":\", \"sid\":\"S3CR3T\"}", u"\"sid\":\"***\""},
};

INSTANTIATE_TEST_SUITE_P(Spellings, SecretSpellingTest, ::testing::ValuesIn(kSecretRows),
                         [](const ::testing::TestParamInfo<SecretRow>& info) { return std::string(info.param.label); });

struct ReadableRow {
  const char* label;
  const char16_t* text;
};

class ReadableTextTest : public ::testing::TestWithParam<ReadableRow> {};

TEST_P(ReadableTextTest, StaysByteForByte) {
  EXPECT_EQ(Utf16ToUtf8(RedactSecrets(CString(GetParam().text)).GetString()), Utf16ToUtf8(GetParam().text));
}

const ReadableRow kReadableRows[] = {
    // Ids of the service's objects are no secrets, nor are user ids or the id of a key.
    {"ServiceIds",
     u"albumid=1&album_id=2&mediaid=3&media_id=4&fileid=5&id=6&userid=7&user_id=8&folderid=9&key_id=10&keyId=11"},
    {"ServiceIdsInJson", u"{\"albumId\":\"A1\",\"mediaId\":\"M2\",\"folderid\":3,\"tokens\":[1,2]}"},
    {"ServiceIdsInXml", u"<albumid>17</albumid><userId>anna</userId><media id=\"5\" name=\"album\"/>"},
    // Words that hold a secret word only as letters, not as a word of their own.
    {"WordsThatContainSecretLetters",
     u"position=1&consider=2&insider=3&design=4&signal=5&inside=6&side=7&author=8&bypass=9&passport=10&compass=11"},
    {"WordsEndingInKey", u"hotkey=1&keyword=2&monkey=3&basekey=4&subkey=5&public_key=6&sort_key=7&keys=8"},
    {"NamesThatTellAboutASecret",
     u"passwordHint=my cat&token_type=bearer&passwordReminderUrl=html/password_reminder&sessionCount=2"},
    {"HeadersAboutSecrets", u"X-Cookie-Count: 2\r\nToken-Type: bearer\r\nWWW-Authenticate: Basic realm=\"album\"\r\n"},
    {"SchemeWordsInText", u"the server wants basic auth; bearer token expired; Basic realm=\"x\""},
    {"ClassNamesAndLogHeaders",
     u"LOG_WRITE[File: a.cpp, Line: 7]\nCRkInternetSession::OpenUrl: started, 3 files\nSession ended"},
    {"PlainSentences", u"The insiders consider the design; a signal came from the inside, position 3."},
    {"Addresses",
     u"mailto:anna@example.com anna@example.com http://host:8080/p?mail=anna@example.com "
     u"https://album.example.com/media/album_id/17?position=3 [fe80::1]:8080 a/b:c@d"},
    {"InputOfTypeText", u"<input type=\"text\" name=\"album\" value=\"Holiday\">"},
    {"NamespacePrefixes", u"<auth:user>anna</auth:user><ns:x a=\"1\"/>"},
    {"TimesAndRatios", u"12:30:45 ratio 3:4, took 10:15"},
};

INSTANTIATE_TEST_SUITE_P(Texts, ReadableTextTest, ::testing::ValuesIn(kReadableRows),
                         [](const ::testing::TestParamInfo<ReadableRow>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
