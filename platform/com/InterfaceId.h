// The IID of an interface type, so templates (the smart pointers, the object base) can ask for an interface by type.
// Each interface header specialises InterfaceId for its interfaces beside their IIDs.
#pragma once

#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

template <class Interface>
struct InterfaceId;

template <class Interface>
constexpr const IID& IidOf() {
  return InterfaceId<Interface>::value;
}

template <>
struct InterfaceId<IUnknown> {
  static constexpr const IID& value = IID_IUnknown;
};
template <>
struct InterfaceId<ISequentialStream> {
  static constexpr const IID& value = IID_ISequentialStream;
};
template <>
struct InterfaceId<IStream> {
  static constexpr const IID& value = IID_IStream;
};
