#pragma once
// The compiled-in resources (windows' and reports' layouts, pictures).

namespace orvex::resources {

// Registers the resources now. They register themselves when the program
// or library starts, but code that runs while a library is being loaded
// (its own start-up) may come first: it calls this. Calling it again does
// nothing.
void Initialize();

} // namespace orvex::resources
