#pragma once

namespace tovrin_desktop::platform {

// Whether the system's appearance is dark: macOS tells; on Linux the application palette's
// window colour decides, false without a UI application.
bool appearance_is_dark();

// Whether the user asked the system for reduced motion: read where the platform tells, else false.
bool reduce_motion();

}  // namespace tovrin_desktop::platform
