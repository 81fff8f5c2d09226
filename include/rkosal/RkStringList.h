// The list of strings that RkString::Tokenize fills: a standard doubly linked list of RkString values.
#pragma once

#include <list>

#include "rkosal/RkString.h"
