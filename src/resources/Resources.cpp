// The resources themselves are compiled by rcc (see CMakeLists.txt); this
// library carries them to whatever links it.

#include "resources/Resources.h"

#include <QtGlobal>

// At global scope: the macro declares the function rcc wrote there.
static void InitializeResources() { Q_INIT_RESOURCE(orvex_resources); }

namespace orvex::resources {

void Initialize() { InitializeResources(); }

} // namespace orvex::resources
