// Marks the classes and functions of the exported base library, which other modules link against by name.
#pragma once

#define RKOSAL_API __attribute__((visibility("default")))
