// The factories of the editor's controls for the registry's built-in rows
// (ZT_View_ControlsRegistrar::provideFactory). The control library is
// above the editor core, so whoever opens an editor with these controls
// (a front end's editor, the screenshot tool, the tests) calls
// provideControlFactories once before its first view manager initializes;
// calling it again changes nothing.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <string>
#include <vector>

namespace ZT_ControlFactories {

// The type names of the factories that no built-in row has (each logged):
// empty while the registry's rows and the factories agree.
std::vector<std::string> provideControlFactories();

}  // namespace ZT_ControlFactories
