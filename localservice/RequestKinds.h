// What the handlers of the request kinds share: the parts of the service they work on, the call they answer, the
// table entry of a kind, and the checks every value from a request goes through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localservice/AlbumStore.h"
#include "localservice/SessionTable.h"
#include "localservice/UploadTickets.h"
#include "localservice/XmlRequest.h"
#include "localservice/XmlWriter.h"

namespace localservice {

struct ServiceParts {
  AlbumStore& store;
  SessionTable& sessions;
  UploadTickets& tickets;
  // "http://127.0.0.1:PORT", without a trailing "/".
  std::string baseUrl;
};

struct RequestCall {
  const XmlElement& request;
  const std::string& sessionId;
  // 0 for the kinds that need no session.
  int64_t userId;
  ServiceParts& service;
};

struct RequestKind {
  int id;
  const char* version;
  bool needsSession;
  // Writes the content of a successful answer; throws ServiceFault for an error answer.
  void (*answer)(const RequestCall& call, XmlWriter& response);
};

void AddAccountKinds(std::vector<RequestKind>& kinds);
void AddFolderKinds(std::vector<RequestKind>& kinds);
void AddMediaKinds(std::vector<RequestKind>& kinds);

// A text child that must be there, of at most maxChars characters, without control characters; 10012 otherwise.
std::string RequiredText(const XmlElement& parent, const char* child, size_t maxChars, bool mayBeEmpty = false);
// Null when the child is absent; else checked as RequiredText with an empty text allowed.
const std::string* OptionalText(const XmlElement& parent, const char* child, size_t maxChars);
// The `id` attribute of a child element that must be there.
uint32_t ChildId(const XmlElement& parent, const char* child);
// A media file name: one base-name component, never empty, "." or "..", without separators, drive or controls.
std::string CheckedFileName(const std::string& name);
// The qualities a `media_quality` element asks for, in the protocol's order.
std::vector<std::string> AskedQualities(const XmlElement& request);
std::string MediaUrl(const ServiceParts& service, const MediaRecord& media, const std::string& quality);
void WriteMediaElement(XmlWriter& response, const ServiceParts& service, const MediaRecord& media,
                       const std::vector<std::string>& qualities);

}  // namespace localservice
