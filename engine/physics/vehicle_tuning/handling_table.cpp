/*
 * Holds the fixed table of a car's handling settings and finds a row by its name. A row's place in
 * the table is its identity: the same index picks its value in a car's handling values, and it is
 * the number handed to the row's console command. The kind column decides which arguments are
 * accepted and which handler runs, and the format column decides whether the number or the text of
 * a value is printed. The table is constant, so lookups change no state and need no set-up call.
 */
#include <strings.h>

#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/vehicle_tuning/vehicle_tuning.h"

namespace XK {

namespace {

// Printed straight after the row's name, so the leading space parts the two and the newline ends
// the line: 25 in the first row comes out as "WheelMass 25.00". The string is used as a printf
// format with one double argument, so it must keep exactly one floating conversion. Two decimals
// are all that the printed value keeps: 0.126 is shown as 0.13.
constexpr const char* kTwo = " %2.2f\n";
// For a count, which has no fraction to show. The width of 2 pads a single digit with one more
// space, so 5 is printed after two spaces and 10 after one. The same width in kTwo never pads,
// because its shortest output, such as 0.00, is already four characters long.
constexpr const char* kWhole = " %2.0f\n";

// The order matters as much as the contents. Named row constants index this table and the values
// of a car, so a row put in or moved needs those constants changed with it. "Engine" stands at 85
// and splits the listings: "carhandling" prints rows 0 to 85, and "Engine" alone prints from 85 to
// the end. A null format marks a row whose value is text, such as "on" or "A"; giving such a row a
// number format would print its unused number instead. Kinds with a range refuse a number outside
// it, so 101 is refused for BrakeBalance.
constexpr xkHandlingRow kRows[XK_HANDLING_ROWS] = {
    {"WheelMass", "Average mass of a wheel", kTwo, XK_HANDLING_FROM_ZERO},
    {"FrontDownForce", "Down force on the front axle at speed", kTwo, XK_HANDLING_ANY},
    {"RearDownForce", "Down force on the rear axle at speed", kTwo, XK_HANDLING_ANY},
    {"DragCoefficient", "Air drag coefficient", kTwo, XK_HANDLING_FROM_ZERO},
    {"MomentOfInertiaMultiplier", "Multiplier of the body's moments of inertia", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerSpeed1", "Steering speed at low speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerSpeed2", "Steering speed at high speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerSpeedVel", "Speed at which the steering speed reaches SteerSpeed2", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerLimit1", "Steering limit at low speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerLimit2", "Steering limit at high speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerLimitSpeed", "Speed at which the steering limit reaches SteerLimit2", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerCentreMultiplier", "How fast the steering returns to the centre (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"CastorSpeed1", "Castor return speed at low speed (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"CastorSpeed2", "Castor return speed at high speed (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"CastorSpeedVel", "Speed at which the castor speed reaches CastorSpeed2", kTwo, XK_HANDLING_FROM_ZERO},
    {"CastorSlipRatioLimit", "Slip ratio above which the castor stops acting", kTwo, XK_HANDLING_FROM_ZERO},
    {"AnalogStabilise", "Stabilising of analogue steering", kTwo, XK_HANDLING_FROM_ZERO},
    {"AnalogMaxTurnRate", "Fastest turn of analogue steering", kTwo, XK_HANDLING_FROM_ZERO},
    {"AnalogQuadratic", "Curve of analogue steering (0 linear to 2)", kTwo, XK_HANDLING_TO_TWO},
    {"MaxSteeringAngle", "Largest steering angle in degrees (0 to 80)", kTwo, XK_HANDLING_ANGLE},
    {"SteerGyroscope", "Gyroscopic steering of the front wheels (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"BrakeBalance", "Share of the braking on the front wheels %", kTwo, XK_HANDLING_PERCENT},
    {"BrakeForce", "Braking force", kTwo, XK_HANDLING_FROM_ZERO},
    {"BrakeAttack", "How fast the brakes come on", kTwo, XK_HANDLING_FROM_ZERO},
    {"FrontGrip", "Grip of the front tyres", kTwo, XK_HANDLING_FROM_ZERO},
    {"RearGrip", "Grip of the rear tyres", kTwo, XK_HANDLING_FROM_ZERO},
    {"TractionFactor", "Traction of the driven wheels", kTwo, XK_HANDLING_FROM_ZERO},
    {"HandBrakeStrength", "Strength of the hand brake", kTwo, XK_HANDLING_FROM_ZERO},
    {"HandBrakeAttack", "How fast the hand brake comes on", kTwo, XK_HANDLING_FROM_ZERO},
    {"FrontRoll", "Body roll taken by the front axle (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"RearRoll", "Body roll taken by the rear axle (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"SteerFeedBack", "Force fed back to the steering", kTwo, XK_HANDLING_FROM_ZERO},
    {"SteerIntoSkidModifier", "Help steering into a skid", kTwo, XK_HANDLING_FROM_ZERO},
    {"SlideSpinRecovery", "How fast a sliding car stops spinning", kTwo, XK_HANDLING_FROM_ZERO},
    {"CMposZ", "Centre of mass along the car\n(-0.999 rear to 0.999 front)", kTwo, XK_HANDLING_CENTRE},
    {"CMposY", "Height of the centre of mass", kTwo, XK_HANDLING_FROM_ZERO},
    {"FrontCriticalAngle", "Slip angle of the front tyres' greatest grip", kTwo, XK_HANDLING_FROM_ZERO},
    {"RearCriticalAngle", "Slip angle of the rear tyres' greatest grip", kTwo, XK_HANDLING_FROM_ZERO},
    {"BumpSteer", "Bumps turn the wheels (on or off)", nullptr, XK_HANDLING_ON_OFF},
    {"SteerDownSlope", "Steering towards the fall of a slope", kTwo, XK_HANDLING_FROM_ZERO},
    {"TorqueSplit", "Fraction of torque passed to rear wheels %", kTwo, XK_HANDLING_PERCENT},
    {"LSDThresholdF", "Front differential lock threshold (-1 open)", kTwo, XK_HANDLING_ANY},
    {"LSDThresholdR", "Rear differential lock threshold (-1 open)", kTwo, XK_HANDLING_ANY},
    {"LSDThresholdM", "Centre differential lock threshold (-1 open)", kTwo, XK_HANDLING_ANY},
    {"RollingResistance", "Rolling resistance of the tyres", kTwo, XK_HANDLING_FROM_ZERO},
    {"OldWheelModel", "Use the old wheel model (on or off)", nullptr, XK_HANDLING_ON_OFF},
    {"GearBox", "Gearbox: M manual or A automatic", nullptr, XK_HANDLING_GEARBOX},
    {"CameraSlip", "How far the camera slips behind in turns", kTwo, XK_HANDLING_FROM_ZERO},
    {"CameraHeight", "Height of the chase camera", kTwo, XK_HANDLING_FROM_ZERO},
    {"CameraDistance", "Distance of the chase camera", kTwo, XK_HANDLING_FROM_ZERO},
    {"CameraOffset", "Height the chase camera looks at", kTwo, XK_HANDLING_FROM_ZERO},
    {"FrontSuspGive", "Travel of the front suspension", kTwo, XK_HANDLING_FROM_ZERO},
    {"RearSuspGive", "Travel of the rear suspension", kTwo, XK_HANDLING_FROM_ZERO},
    {"SuspDamping", "Damping of the suspension", kTwo, XK_HANDLING_FROM_ZERO},
    {"StabilityGripChange", "Grip change of the stability aid", kTwo, XK_HANDLING_ANY},
    {"StabilityThreshold", "Slide angle at which the stability aid acts", kTwo, XK_HANDLING_ANY},
    {"ReversePowerMulitplier", "Share of the power in reverse", kTwo, XK_HANDLING_FROM_ZERO},
    {"LeanAmount", "How far the body leans in turns", kTwo, XK_HANDLING_FROM_ZERO},
    {"StabilityFactorX", "Roll stability", kTwo, XK_HANDLING_FROM_ZERO},
    {"StabilityFactorZ", "Pitch stability", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_MaxSpeed", "Simple model: top speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_TimeToMaxSpeed", "Simple model: seconds to top speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_TimeToRest", "Simple model: seconds to roll to rest", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_TimeToRestWithBrake", "Simple model: seconds to brake to rest", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_TimeToRestWithSteer", "Simple model: seconds to rest while steering", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_InitialAccelerationFactor", "Simple model: acceleration from rest", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_SteeringSpeedFactor", "Simple model: speed kept while steering (0 to 1)", kTwo, XK_HANDLING_UNIT},
    {"ST_AcceleratorOversteer", "Simple model: oversteer under power", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_BrakeOversteer", "Simple model: oversteer under braking", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_MinSteeringRadius", "Simple model: tightest turning radius", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_CentripetalAcc", "Simple model: greatest cornering acceleration", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_PowerSlideCentripetalAcc", "Simple model: cornering acceleration in a power slide", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_MinPowerSlideSpeed", "Simple model: slowest power slide", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_LateralDecceleration", "Simple model: sideways slowing", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_MinSlideAngle", "Simple model: smallest slide angle", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_MaxSlideAngle", "Simple model: largest slide angle", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_DefaultSlideAngle", "Simple model: slide angle of a plain slide", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_PowerSlideTurnSpeed", "Simple model: turn speed in a power slide", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_WheelieForceFactor", "Simple model: force lifting the front", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchTimeStart", "Simple model: seconds in the air before after-touch", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchTimeMax", "Simple model: longest after-touch", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchMaxAcc", "Simple model: after-touch acceleration", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchTurnMultiplier", "Simple model: after-touch turning", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchLeanForwardAcc", "Simple model: after-touch forward lean", kTwo, XK_HANDLING_FROM_ZERO},
    {"ST_AfterTouchLeanBackAcc", "Simple model: after-touch backward lean", kTwo, XK_HANDLING_FROM_ZERO},
    {"Engine", "Engine simulation on or off; alone lists the engine values", nullptr, XK_HANDLING_ENGINE},
    {"DriveMI", "Moment of inertia of the drive train", kTwo, XK_HANDLING_FROM_ZERO},
    {"EngineMI", "Moment of inertia of the engine", kTwo, XK_HANDLING_FROM_ZERO},
    {"Torque", "Torque <rpm> <Nm>\nShow or set the torque curve", kTwo, XK_HANDLING_TORQUE},
    {"PowerMultiplier", "Multiplier of the engine's torque", kTwo, XK_HANDLING_FROM_ZERO},
    {"RedLine", "Revs at which the automatic gearbox changes up", kTwo, XK_HANDLING_FROM_ZERO},
    {"MaxRevs", "Highest revs of the engine", kTwo, XK_HANDLING_FROM_ZERO},
    {"LimitRevs", "Rev limiter (on or off)", nullptr, XK_HANDLING_ON_OFF},
    {"ConstantEngineFriction", "Constant friction of the engine", kTwo, XK_HANDLING_FROM_ZERO},
    {"LinearEngineFriction", "Engine friction growing with the revs", kTwo, XK_HANDLING_FROM_ZERO},
    {"QuadraticEngineFriction", "Engine friction growing with the square of the revs", kTwo, XK_HANDLING_FROM_ZERO},
    {"ConstantDriveFriction", "Constant friction of the drive train", kTwo, XK_HANDLING_FROM_ZERO},
    {"LinearDriveFriction", "Drive friction growing with the speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"QuadraticDriveFriction", "Drive friction growing with the square of the speed", kTwo, XK_HANDLING_FROM_ZERO},
    {"EngineBrakeDelay", "Seconds before engine braking starts", kTwo, XK_HANDLING_FROM_ZERO},
    {"EngineBrakeAttack", "How fast engine braking comes on", kTwo, XK_HANDLING_FROM_ZERO},
    {"TractionControlTime", "Seconds of wheel spin before traction control acts", kTwo, XK_HANDLING_FROM_ZERO},
    {"TractionControlFade", "How fast traction control lets go", kTwo, XK_HANDLING_FROM_ZERO},
    {"ClutchDelay", "Seconds the clutch takes for a gear change", kTwo, XK_HANDLING_FROM_ZERO},
    {"GearRatios", "GearRatios <gear 1-9 or R> <ratio>\nShow or set the gear ratios", kTwo, XK_HANDLING_RATIOS},
    {"FinalDrive", "Ratio of the final drive", kTwo, XK_HANDLING_FROM_ZERO},
    {"NumGears", "Number of forward gears (0 to 10)", kWhole, XK_HANDLING_GEAR_COUNT},
};

}  // namespace

// Gives the rest of the program read access to the table, which is private to this source file.
// The pointer carries no length, so callers must stay below XK_HANDLING_ROWS themselves. It points
// to static storage: it stays valid for the whole run, is the same on each call and must not be
// freed.
const xkHandlingRow* xk_VehicleTuning_Rows() { return kRows; }

// Returns the index of the row with this name, or -1. The index can be used directly on the table
// and on a car's handling values, but a caller that may hold an unknown name must test for -1
// first, as it would otherwise read before the start of the array. The name must not be null,
// since strcasecmp reads it at once.
int xk_VehicleTuning_FindRow(const char* name) {
  // A plain scan from the top, so if two rows had the same name the earlier one would win and the
  // later could not be found by name. The cost grows with the table, which suits commands and
  // set-up better than code run for each wheel and frame.
  for (int i = 0; i < XK_HANDLING_ROWS; ++i) {
    // Upper and lower case count as equal, so "wheelmass" finds row 0. The whole name has to
    // match: "Wheel" finds nothing although "WheelMass" begins with it. Two names that differ just
    // in case would therefore be duplicates here.
    if (strcasecmp(kRows[i].name, name) == 0) return i;
  }
  // No valid index is negative, so -1 cannot be mistaken for a row, whereas 0 could not serve as
  // the failure value because it is the index of WheelMass.
  return -1;
}

}  // namespace XK
