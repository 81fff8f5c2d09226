// The shared library's own translation unit: its exports are defined in the archives it links whole.
