// The album service's error ids and their texts, and the exception a request handler throws to answer with one.
#pragma once

#include <stdexcept>
#include <string>

namespace localservice {

enum ErrorId : int {
  kSystemError = 10000,
  kWrongRequestType = 10001,
  kUnreadableDocument = 10002,
  kBadDocumentStructure = 10003,
  kNotSupported = 10004,
  kAuthenticationRequired = 10005,
  kLoginFailed = 10006,
  kAlbumNotFound = 10007,
  kFolderNotFound = 10008,
  kMediaNotFound = 10009,
  kMediaFileNotFound = 10010,
  kParameterError = 10012,
  kUserNotFound = 10013,
  kRetailIdRequired = 10018,
  kWrongRetailId = 10019,
  kMediaNotInAlbum = 10023,
  kMediaNotInInbox = 10024,
  kCannotDeleteFolder = 10030,
  kDefaultFolder = 10031,
  kUnknownFileType = 10034,
  kUploadFailed = 10035,
  kNoSpaceLeft = 10036,
  kNoTrafficLeft = 10037,
  kNoAccessRights = 10041,
  kTicketNotFound = 10058,
  kUploadTooSmall = 10059,
  kWrongMandant = 10066,
};

// The service's text for an error id; empty for an id the service does not know.
std::string ErrorText(int id);

// Thrown by the request handlers; the dispatcher turns it into the error answer.
class ServiceFault : public std::runtime_error {
 public:
  explicit ServiceFault(int id) : std::runtime_error(ErrorText(id)), m_id(id) {}
  int Id() const { return m_id; }

 private:
  int m_id;
};

}  // namespace localservice
