// The drive numbers and path kinds of the base library's path class.
#pragma once

namespace RkOSAL {

// A drive letter as a number (A = 0 ... Z = 25), a network (UNC) path, or none.
enum EDriveNumber : int {
  eDriveNone = -1,
  eDriveA = 0,
  eDriveB,
  eDriveC,
  eDriveD,
  eDriveE,
  eDriveF,
  eDriveG,
  eDriveH,
  eDriveI,
  eDriveJ,
  eDriveK,
  eDriveL,
  eDriveM,
  eDriveN,
  eDriveO,
  eDriveP,
  eDriveQ,
  eDriveR,
  eDriveS,
  eDriveT,
  eDriveU,
  eDriveV,
  eDriveW,
  eDriveX,
  eDriveY,
  eDriveZ,
  eDriveNetwork = 100,
};

// What kind of path a path text is.
enum EPathType : int {
  ePathRooted = 0,  // a root that is no drive letter
  ePathRelative = 1,
  ePathDrive = 2,
  ePathUNC = 3,
  ePathURL = 4,
};

static_assert(sizeof(EDriveNumber) == 4 && sizeof(EPathType) == 4);

}  // namespace RkOSAL
