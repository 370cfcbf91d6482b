#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hearthmill::gtk {

// WebKit links Flite's voice library "cmu_time_awb" for speech synthesis. ld.so resolves each of
// its 31,000 references to its own symbols through every library ahead of it in the search order,
// some 60 of them: about 25 ms of the start of each WebKit process (the UI, the web process, the
// network process), all before the first page. Searched first, each lookup ends at once. Its
// symbols all carry the voice's prefix, so no binding changes. The UI process gets it first by
// its link order (macapp/CMakeLists.txt); WebKit's helpers, started with the shell's environment,
// by preloading it.

// The voice library to preload, given the paths of the libraries loaded in this process and the
// user's own LD_PRELOAD: its path as loaded, or nothing when it is not loaded or the user
// preloads libraries of their own.
std::optional<std::string> voiceLibraryToPreload(const std::vector<std::string>& loaded,
                                                 const char* userPreload);

// Preloads it for the processes WebKit starts from now on, and for no program started for the
// user. Called before the toolkit starts, while no other thread runs.
void searchVoiceLibraryFirstInWebKitHelpers();

}  // namespace hearthmill::gtk
