// The run flags, for the dialogs that change their ways by them.
#include "qsa/core/RkQsa.h"

DWORD CRkQsa::GetRunFlags() { return m_Flags; }
