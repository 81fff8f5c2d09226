// How the album pages and the music shop change the answers of the page host UI handler at run time.
#include "qsa/core/RkQsa.h"

void CRkQsa::QSA_SetIEHandler(const WCHAR*, bool) {}
