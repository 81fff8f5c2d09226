#include "qsa/transport/RkHttpFile.h"

void CRkHttpFile::VerifyHttpsHost(const CString&) {}
int CRkHttpFile::LoginProxyInBrowser(const CString&) { return -1; }
