#pragma once
// The profile behind a local human seat, as the rules and the players reach it: the war record
// they raise (CProfileData), the achievements they award and the vibration of the controller
// bound to it. The application implements it over its player profiles; a seat without one
// (computer, remote human, a test's bare seat) records nothing. Main thread only.

#include <cstdint>

namespace XK {
class CProfileData;
}

class ISeatProfile {
public:
  // Vibration channels: A the high-frequency motor, B the low-frequency one.
  enum ERumbleChannel { RUMBLE_A = 0, RUMBLE_B = 1 };

  virtual ~ISeatProfile() = default;

  // The profile's options and war record; null when there is none to raise.
  virtual XK::CProfileData* GetProfileData() { return nullptr; }
  // Awards the achievement bits to the profile's achievements record.
  virtual void AwardAchievement(int32_t /*bits*/) {}
  // Whether the profile has the achievement of that bit.
  virtual bool HasAchievement(int /*bit*/) const { return false; }
  // A hot-seat player made from the profile under the placeholder name: the end of a game
  // records nothing for it.
  virtual bool IsGuest() const { return false; }
  // The controller bound to the profile is a device that can vibrate.
  virtual bool HasControllerDevice() const { return false; }
  // Starts a vibration of that channel on the profile's controller.
  virtual void Rumble(ERumbleChannel /*channel*/, float /*seconds*/, float /*strength*/) {}
};

