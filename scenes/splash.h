// The splash scene (build index 0): the app's own consent panel on the first launch,
// otherwise the splash picture, then the main menu; the consent SDK's form on top when the
// SDK asks for it. The ad service and the connectivity watcher start here.
#pragma once

namespace velto::scenes::splash {

/// Address of the privacy policy, opened by the consent panel's link.
inline constexpr const char* kPrivacyLink = "https://velto.example.com/privacy";
/// Hashed id of the test device the consent SDK treats as a test device.
inline constexpr const char* kTestDeviceHashedId = "5F3C9A1E7B2D4C6A8E0F1B3D5A7C9E2F";

}  // namespace velto::scenes::splash
