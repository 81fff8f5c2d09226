// The refresh requests that keep the album service's session alive while an upload is prepared.
#include "qsa/core/RkQsa.h"

void CRkQsa::StopKeepAlive() {}

void CRkQsa::SendRefreshRequest() {}
