// Puts the XML document classes in the COM class table under their ProgIDs (the 6.0 and 4.0 documents and their
// free-threaded forms). The class table calls it before its first look-up.
#pragma once

void RegisterMsxmlClasses();
