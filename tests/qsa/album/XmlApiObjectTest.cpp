// The album client object as the host sees it: its slots in their fixed order, the interfaces it answers, its
// reference count, the notify callback's rules, the last error, and what every operation does before log-in.
#include "qsa/album/XmlApiTestSupport.h"

namespace {

using xmlapitest::HostCallback;
using xmlapitest::XmlApiTest;

// The function in slot `slot` of the object's primary table, as a host built elsewhere calls it.
template <class Function>
Function Slot(IRkQsaSyncInfo* object, int slot) {
  // The object begins with the pointer to its function table, and slots count from 0, so slot 1 is
  // AddRef and slot 2 Release. The function is then called with the object as an explicit first
  // argument, which works where the platform passes this in that way.
  return reinterpret_cast<Function>((*reinterpret_cast<void***>(object))[slot]);
}

// A host finds each function by index alone, so inserting, removing or reordering a virtual
// function in the interface would make it call the wrong one. The results show that the expected
// function sits in each tested slot.
TEST_F(XmlApiTest, SlotsAreCalledByTheirFixedIndex) {
  IRkQsaSyncInfo* const api = m_client;
  using NoArguments = HRESULT (*)(IRkQsaSyncInfo*);
  EXPECT_EQ(Slot<ULONG (*)(IRkQsaSyncInfo*)>(api, 1)(api), 2u);
  EXPECT_EQ(Slot<ULONG (*)(IRkQsaSyncInfo*)>(api, 2)(api), 1u);
  EXPECT_EQ(Slot<NoArguments>(api, 4)(api), S_OK);
  EXPECT_EQ(Slot<NoArguments>(api, 10)(api), E_NOTIMPL);
  DWORD id = 7;
  WCHAR text[4] = {u'x'};
  EXPECT_EQ(Slot<HRESULT (*)(IRkQsaSyncInfo*, DWORD*, WCHAR*, DWORD)>(api, 25)(api, &id, text, 4), S_OK);
  // The 7 is overwritten with 0, as no error has happened yet.
  EXPECT_EQ(id, 0u);
  LONG position = 5;
  EXPECT_EQ(Slot<HRESULT (*)(IRkQsaSyncInfo*, DWORD, DWORD, DWORD, LONG*)>(api, 32)(api, 3, 0, 1, &position), E_FAIL);
  // The out value is set to -1 even though the call fails, so a caller cannot mistake the old 5
  // for a position.
  EXPECT_EQ(position, -1);
  Slot<void (*)(IRkQsaSyncInfo*, IUnknown*, bool)>(api, 34)(api, m_host.Unknown(), false);
  EXPECT_EQ(Slot<IUnknown* (*)(IRkQsaSyncInfo*)>(api, 35)(api), m_host.Unknown());
  // The callback was set with attach false and therefore counted; clearing it the same way gives
  // that reference back.
  m_client->SetNotifyCallback(nullptr, false);
}

TEST_F(XmlApiTest, AnswersItsInterfacesAndCountsOnTheObject) {
  // A start value other than null makes it visible that a refused interface clears the out
  // pointer.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(m_client->QueryInterface(IID_IRkQsaCB_TransferStatus, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(m_client->QueryInterface(IID_IUnknown, nullptr), E_NOINTERFACE);

  ASSERT_EQ(m_client->QueryInterface(IID_IRkQsaSyncInfo, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkQsaSyncInfo*>(m_client));
  ASSERT_EQ(m_client->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRkQsaSyncInfo*>(m_client));
  ASSERT_EQ(m_client->QueryInterface(IID_IRkNotifyStatus, &object), S_OK);
  IRkNotifyStatus* const status = static_cast<IRkNotifyStatus*>(object);
  // The status interface is a second base with its own address, so a pointer to it must come from
  // QueryInterface and not from a plain reinterpretation.
  EXPECT_NE(static_cast<void*>(status), static_cast<void*>(static_cast<IRkQsaSyncInfo*>(m_client)));
  // One reference from creation and three successful queries make 4, so AddRef gives 5. Releases
  // through either interface lower the same count, down to the 1 that the fixture's destructor
  // gives up.
  EXPECT_EQ(status->AddRef(), 5u);
  EXPECT_EQ(status->Release(), 4u);
  EXPECT_EQ(status->Release(), 3u);
  EXPECT_EQ(m_client->Release(), 2u);
  EXPECT_EQ(m_client->Release(), 1u);
}

TEST_F(XmlApiTest, NotifyCallbackAttachedIsNeitherCountedNorReleased) {
  // With attach true the client takes over the caller's reference instead of adding one, so the
  // count stays at 1.
  m_client->SetNotifyCallback(m_host.Unknown(), true);
  EXPECT_EQ(m_host.refs, 1u);
  HostCallback other;
  m_client->SetNotifyCallback(other.Unknown(), true);
  EXPECT_EQ(m_host.refs, 0u) << "a new attached pointer releases the old one";
  // Clearing has to happen before the local callback goes out of scope, or the client would keep a
  // pointer to a destroyed object.
  m_client->SetNotifyCallback(nullptr, true);
  EXPECT_EQ(other.refs, 1u) << "clearing with attach set releases nothing";
  EXPECT_EQ(m_client->GetNotifyCallback(), nullptr);
}

TEST_F(XmlApiTest, NotifyCallbackNotAttachedIsCountedOnce) {
  m_client->SetNotifyCallback(m_host.Unknown(), false);
  // Setting the same pointer again must leave a single reference of the client: the count goes
  // from 1 to 2 and stays there.
  m_client->SetNotifyCallback(m_host.Unknown(), false);
  EXPECT_EQ(m_host.refs, 2u);
  HostCallback other;
  m_client->SetNotifyCallback(other.Unknown(), false);
  EXPECT_EQ(m_host.refs, 1u);
  EXPECT_EQ(other.refs, 2u);
  // This gives back the client's reference to the local callback, 2 to 1, before that object is
  // destroyed at the end of the test.
  m_client->SetNotifyCallback(nullptr, false);
  EXPECT_EQ(other.refs, 1u);
}

TEST_F(XmlApiTest, LastErrorIsCutToTheBuffer) {
  m_service.Queue(1000, xmlapitest::Answer("1", "<error id=\"10006\">abcdefghij</error>"));
  EXPECT_EQ(LogIn(), -10006);
  DWORD id = 0;
  WCHAR text[4] = {};
  // Four characters of buffer hold three of text and the terminating zero, so ten letters are cut
  // to abc.
  ASSERT_EQ(m_client->GetLastError(&id, text, 4), S_OK);
  // The id is reported positive here, while the log-in returned the same number negated.
  EXPECT_EQ(id, 10006u);
  EXPECT_EQ(std::u16string(text), u"abc");
  // A size of 0 or a null buffer is an invalid argument, while a missing id pointer has its own
  // code, E_POINTER.
  EXPECT_EQ(m_client->GetLastError(&id, text, 0), E_INVALIDARG);
  EXPECT_EQ(m_client->GetLastError(&id, nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(m_client->GetLastError(nullptr, text, 4), E_POINTER);
}

TEST_F(XmlApiTest, EverySessionOperationBeforeLogInFailsAndSendsNothing) {
  DWORD count = 0;
  TFolderInfo folder{};
  TAlbumInfo album{};
  album.mediaTypes[0] = 1;
  EXPECT_EQ(m_client->LoadFolderTree(&count), E_FAIL);
  EXPECT_EQ(m_client->GetFolderInfo(1, &folder), E_FAIL);
  EXPECT_EQ(m_client->GetAlbumInfo(0, 1, &album), E_FAIL);
  EXPECT_EQ(m_client->GetAlbumCount(0, &count), E_FAIL);
  EXPECT_EQ(m_client->CreateFolder(&folder), E_FAIL);
  EXPECT_EQ(m_client->CreateAlbum(&album), E_FAIL);
  EXPECT_EQ(m_client->SetFolder(&folder), E_FAIL);
  EXPECT_EQ(m_client->SetFolder2(&folder), E_FAIL);
  EXPECT_EQ(m_client->SetAlbum(&album), E_FAIL);
  EXPECT_EQ(m_client->SetAlbum2(&album), E_FAIL);
  EXPECT_EQ(m_client->SetAlbumProperty(5, TRUE), E_FAIL);
  EXPECT_EQ(m_client->MoveToPosition(1, 0, 5, 0), E_FAIL);
  EXPECT_EQ(m_client->Reserved(), E_NOTIMPL);
  // Logging out without a session counts as success, unlike the operations above, and sends
  // nothing either.
  EXPECT_EQ(m_client->Logout(), S_OK);
  EXPECT_TRUE(m_service.Order().empty());
}

TEST_F(XmlApiTest, NullOutPointersAreRefused) {
  // With a session open, the missing log-in cannot be the cause of a failure, so E_POINTER comes
  // from the null argument.
  ASSERT_EQ(LogIn(), S_OK);
  EXPECT_EQ(m_client->LoadFolderTree(nullptr), E_POINTER);
  EXPECT_EQ(m_client->GetAlbumCount(0, nullptr), E_POINTER);
  EXPECT_EQ(m_client->CreateFolder(nullptr), E_POINTER);
  EXPECT_EQ(m_client->CreateAlbum(nullptr), E_POINTER);
  EXPECT_EQ(m_client->SetFolder(nullptr), E_POINTER);
  EXPECT_EQ(m_client->SetAlbum2(nullptr), E_POINTER);
  EXPECT_EQ(m_client->GetPosition(1, 0, 5, nullptr), E_POINTER);
  // The pointers are refused before the folder tree is fetched.
  EXPECT_EQ(m_service.Count(2000), 0u);
}

}  // namespace

namespace {

TEST_F(XmlApiTest, EachHostCallIsAScopeOfTheObjectAndEndsWithItsResult) {
  LogInWithTree("");
  DWORD count = 0;
  TakeLog();
  ASSERT_EQ(m_client->GetAlbumCount(0, &count), S_OK);
  DWORD error = 0;
  WCHAR text[8];
  ASSERT_EQ(m_client->GetLastError(&error, text, 8), S_OK);
  TakeLog();
  CString selfText;
  // The scope lines carry the object's address, so the expected text is built from the client
  // pointer at run time.
  selfText.Format(u"(this=0x%p)", static_cast<const void*>(m_client));
  const std::u16string self = requesttest::Text(selfText);
  EXPECT_TRUE(LogHas(u"CRkXmlApi::GetAlbumCount " + self));
  // GetAlbumCount goes through LoadFolderTree even though the tree was loaded at log-in, so the
  // log holds both scopes.
  EXPECT_TRUE(LogHas(u"CRkXmlApi::LoadFolderTree " + self)) << "the inner call has its own scope";
  EXPECT_TRUE(LogHas(u"CRkXmlApi::GetAlbumCount returns 0x00000000"));
  EXPECT_FALSE(LogHas(u"CRkXmlApi::GetLastError")) << "reading the last error is no call to the service";

  EXPECT_EQ(m_client->DeleteMedia(0), E_FAIL);
  TakeLog();
  // E_FAIL is 0x80004005, so the closing line shows the same result as the caller got.
  EXPECT_TRUE(LogHas(u"CRkXmlApi::DeleteMedia returns 0x80004005"));
}

}  // namespace
