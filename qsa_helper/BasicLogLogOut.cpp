#include "qsa_helper/BasicLogLogOut.h"

std::atomic<DWORD> C_BasicLog_LogOut::s_levelGeneration{0};
