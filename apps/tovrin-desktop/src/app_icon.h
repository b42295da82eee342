#pragma once

#include <filesystem>
#include <string_view>

namespace tovrin_desktop::app_icon {

// The app's icon, a 512 × 512 RGBA PNG compiled into the program.
std::string_view png();

// Whether the executable runs from an application bundle: its folder is ".../X.app/Contents/MacOS".
bool is_inside_bundle(const std::filesystem::path& executable);

// Sets the application's icon from the embedded image unless the executable runs from a
// bundle, which brings its own. UI thread only; an image that does not decode sets nothing.
void show_outside_bundle();

}  // namespace tovrin_desktop::app_icon
