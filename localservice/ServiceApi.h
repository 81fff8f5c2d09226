// The service API of the maker's online services, as the local service plays it: the redirect document that names
// where requests go, the directory of a service's pages (get_service_urls) and login keys for an account of the
// album store (create_login_key). Documents have the root `extservices`.
#pragma once

#include <string>
#include <string_view>

#include "localservice/AlbumStore.h"

namespace localservice {

class ServiceApi {
 public:
  static constexpr char kRedirectPath[] = "/user/client_redirects/service_api/extservices.php";
  static constexpr char kRequestPath[] = "/service_api";

  explicit ServiceApi(AlbumStore& store) : m_store(store) {}

  // Names baseUrl + kRequestPath as the address of the requests.
  static std::string RedirectDocument(const std::string& baseUrl);
  // The answer to a request document; the directory's addresses lie below baseUrl. A request that cannot be read or
  // an account that does not log in gets status 1 with an error element.
  std::string Answer(std::string_view body, const std::string& baseUrl);

 private:
  AlbumStore& m_store;
};

}  // namespace localservice
