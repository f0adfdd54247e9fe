// The resources themselves are compiled by rcc (see CMakeLists.txt); this
// library only carries them to whatever links it.
