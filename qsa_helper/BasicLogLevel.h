// The level scale of the log (lower is more important) and the prefix parts an output asks for.
#pragma once

#include "platform/types/BaseTypes.h"

constexpr int LOG_EMERG = 0;
constexpr int LOG_ALERT = 1;
constexpr int LOG_CRIT = 2;
constexpr int LOG_ERR = 3;
constexpr int LOG_WARNING = 4;
constexpr int LOG_NOTICE = 5;
constexpr int LOG_INFO = 6;
constexpr int LOG_DEBUG = 7;
constexpr int LOG_DEBUG2 = 8;
constexpr int LOG_DEBUG3 = 9;
constexpr int LOG_DEBUG4 = 10;

// Prefix parts, as bits of C_BasicLog_LogOut::GetFlags.
constexpr DWORD BASICLOG_FLAG_NUMBER = 1;
constexpr DWORD BASICLOG_FLAG_LEVEL = 2;
constexpr DWORD BASICLOG_FLAG_TIME = 4;
constexpr DWORD BASICLOG_FLAG_IDS = 8;
constexpr DWORD BASICLOG_FLAGS_ALL = 15;
