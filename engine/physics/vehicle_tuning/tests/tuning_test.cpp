/*
 * Drives the car tuning commands through a real console and checks both the printed text and the
 * car's state afterwards. The fixture builds a new console, user directory and car for each test,
 * and the tests mostly feed it command lines through Run. The row commands exist only after
 * "carhandling on", so tests that use them run that line first. The tuning code keeps state in
 * statics that outlive a test, so tests that change the finder, the gravity or the current surface
 * put them back themselves.
 */
#include "engine/physics/vehicle_tuning/vehicle_tuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/console/console.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/materials/material.h"
#include "engine/physics/substance.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

// A console with "carhandling" registered and one car of 1,000 kg on the vehicle list.
class Tuning : public ::testing::Test {
 public:
  Tuning() {
    xk_UserDir_Set(dir.Path().string().c_str());
    xk_Console_Initialise();
    // The flags that say which commands are registered are static. Without this reset they would
    // still be set from the test before, and the new console would never be given "DriveType",
    // "VehicleMass" or the row commands.
    xk_VehicleTuning_Reset();
    xk_VehicleTuning_Register();
    body = sandbox.AddBox({1.0f, 0.5f, 2.0f}, 1000.0f, xk_Sandbox_Pose(0, 0, 0));
    car.lump = body->lump;
    car.engine.maxRevs = 6000.0f;
    car.engine.gearCount = 2;
    // Ratios are stored as the reciprocal of what the commands show: 1 / 3.5 is listed as 3.5, and
    // the reverse gear's -0.25 as -4.
    xk_VehicleEngine_Ratio(car.engine, 1) = 1.0f / 3.5f;
    xk_VehicleEngine_Ratio(car.engine, 2) = 0.5f;
    xk_VehicleEngine_Ratio(car.engine, -1) = -0.25f;
    // The highest revs are held twice, in the row's value and in the engine. Both are set here
    // because a save prints the row, and running the file copies the row's number back into the
    // engine.
    car.handling.values[xk_VehicleTuning_FindRow("MaxRevs")].number = 6000.0f;
    // One torque point per 1,000 rpm, so index 3 is the torque at 3,000 rpm: 130.
    for (int i = 0; i <= 6; ++i) car.engine.torque[i] = 100.0f + 10.0f * static_cast<float>(i);
    xk_Vehicle_Add(&car);
  }
  ~Tuning() override {
    // The list refers to the fixture's own car, so it is emptied while that car still exists.
    xk_Vehicle_ClearList();
    xk_Console_Shutdown();
    xk_UserDir_Set(nullptr);
  }
  // Clears the console text first, so the returned string holds just what this line printed.
  std::string Run(const char* line) {
    xk_Console_ClearText();
    xk_Console_Execute(line);
    return xk_Console_GetText();
  }
  // The name must be in the table: the index is used unchecked, and an unknown name gives -1.
  float Value(const char* row) { return car.handling.values[xk_VehicleTuning_FindRow(row)].number; }
  std::string Text(const char* row) { return car.handling.values[xk_VehicleTuning_FindRow(row)].text; }

  XK::Test::TempDir dir;
  PhysSandbox sandbox;
  xkDynObject* body = nullptr;
  xkVehicle car{};
};

TEST_F(Tuning, TheTableNamesEveryRowOnce) {
  const xkHandlingRow* rows = xk_VehicleTuning_Rows();
  EXPECT_STREQ(rows[0].name, "WheelMass");
  EXPECT_STREQ(rows[0].help, "Average mass of a wheel");
  EXPECT_STREQ(rows[40].help, "Fraction of torque passed to rear wheels %");
  EXPECT_STREQ(rows[85].name, "Engine");
  EXPECT_STREQ(rows[XK_HANDLING_ROWS - 1].name, "NumGears");
  // Also catches duplicates, since the search returns the first match and a repeated name would
  // give the earlier index.
  for (int i = 0; i < XK_HANDLING_ROWS; ++i) EXPECT_EQ(xk_VehicleTuning_FindRow(rows[i].name), i) << rows[i].name;
  EXPECT_EQ(xk_VehicleTuning_FindRow("wheelmass"), 0);
  EXPECT_EQ(xk_VehicleTuning_FindRow("Wheel"), -1);
}

TEST_F(Tuning, CommandRows) {
  Run("carhandling on");
  struct Row {
    const char* line;
    const char* printed;
    std::function<bool(Tuning&)> holds;  // null: only what is printed is checked
  };
  // The lines run in order on one car, and later ones build on earlier ones. "NumGears 2" cuts the
  // five gears set before it, so the listing shows two: 4.000 from "GearRatios 1 4", and 2.000
  // because "GearRatios 2 0" was refused and left 0.5 stored. A refused line must leave the old
  // value, as WheelMass stays 25 after -1.
  const Row rows[] = {
      {"WheelMass 25", "", [](Tuning& t) { return t.Value("WheelMass") == 25.0f && t.car.handling.changed == 1; }},
      {"wheelmass", "WheelMass 25.00\n", nullptr},
      {"WheelMass -1", "Incorrect parameters\n", [](Tuning& t) { return t.Value("WheelMass") == 25.0f; }},
      {"WheelMass 1 2", "Incorrect parameters\n", nullptr},
      {"WheelMass heavy", "Incorrect parameters\n", nullptr},
      {"FrontDownForce -3.5", "", [](Tuning& t) { return t.Value("FrontDownForce") == -3.5f; }},
      {"SteerGyroscope 1.5", "Incorrect parameters\n", nullptr},
      {"SteerGyroscope 0.5", "", [](Tuning& t) { return t.Value("SteerGyroscope") == 0.5f; }},
      {"BrakeBalance 101", "Incorrect parameters\n", nullptr},
      {"AnalogQuadratic 2", "", [](Tuning& t) { return t.Value("AnalogQuadratic") == 2.0f; }},
      {"MaxSteeringAngle 81", "Incorrect parameters\n", nullptr},
      {"CMposZ -0.999", "", [](Tuning& t) { return t.Value("CMposZ") == -0.999f; }},
      {"CMposZ 1", "Incorrect parameters\n", nullptr},
      {"NumGears 11", "Incorrect parameters\n", nullptr},
      {"NumGears 2.5", "Incorrect parameters\n", nullptr},
      {"NumGears 5", "", [](Tuning& t) { return t.car.engine.gearCount == 5; }},
      {"BumpSteer ON", "", [](Tuning& t) { return t.Text("BumpSteer") == "on"; }},
      {"BumpSteer", "BumpSteer on\n", nullptr},
      {"LimitRevs maybe", "Incorrect parameters\n", nullptr},
      {"GearBox a", "", [](Tuning& t) { return t.Text("GearBox") == "A"; }},
      {"GearBox x", "Incorrect parameters\n", nullptr},
      {"GearBox MA", "Incorrect parameters\n", nullptr},
      {"MaxRevs 7000", "", [](Tuning& t) { return t.car.engine.maxRevs == 7000.0f; }},
      {"DriveType f", "", [](Tuning& t) {
         return t.Value("TorqueSplit") == 0 && t.Value("LSDThresholdF") == 10 && t.Value("LSDThresholdR") == -1 &&
                t.Value("LSDThresholdM") == -1;
       }},
      {"DriveType", "DriveType f\n", nullptr},
      {"DriveType R", "", [](Tuning& t) { return t.Value("TorqueSplit") == 100 && t.Value("LSDThresholdR") == 10; }},
      {"DriveType 4", "", [](Tuning& t) { return t.Value("TorqueSplit") == 50 && t.Value("LSDThresholdM") == 10; }},
      {"DriveType x", "DriveType 4\n", nullptr},
      {"VehicleMass", "Mass = 1000.000000\n", nullptr},
      {"VehicleMass 0.5", "Incorrect parameters\n", nullptr},
      {"VehicleMass 1500", "", [](Tuning& t) { return t.body->mass == 1500.0f; }},
      {"Engine off", "", [](Tuning& t) { return t.Text("Engine") == "off"; }},
      {"Engine idle", "Incorrect parameters\n", nullptr},
      {"GearRatios 1 4", "", [](Tuning& t) { return xk_VehicleEngine_Ratio(t.car.engine, 1) == 0.25f; }},
      {"GearRatios r -2", "", [](Tuning& t) { return xk_VehicleEngine_Ratio(t.car.engine, -1) == -0.5f; }},
      {"GearRatios 10 2", "Incorrect parameters\n", nullptr},
      {"GearRatios 2 0", "Incorrect parameters\n", [](Tuning& t) { return xk_VehicleEngine_Ratio(t.car.engine, 2) == 0.5f; }},
      {"NumGears 2", "", nullptr},
      {"GearRatios", "Gear Ratios\n\n1: 4.000\n2: 2.000\nReverse -2.000000\n\n", nullptr},
      {"Torque 3000", "Torque at 3000rpm = 130.0 ", nullptr},
      {"Torque 2500", "Incorrect parameters\n", nullptr},
      {"Torque 8000", "Incorrect parameters\n", nullptr},
      {"Torque 11000 5", "Incorrect parameters\n", nullptr},
      {"Torque 3000 210", "", [](Tuning& t) { return t.car.engine.torque[3] == 210.0f; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    // Cleared before each line, so a check on this flag sees the effect of that line alone.
    car.handling.changed = 0;
    EXPECT_EQ(Run(row.line), row.printed);
    if (row.holds) {
      EXPECT_TRUE(row.holds(*this));
    }
  }
}

TEST_F(Tuning, TheTorqueCurveIsDrawnAsAChart) {
  // Limits the curve to the points at 0, 1,000 and 2,000 rpm, though the fixture filled seven. The
  // chart has a line for each 20 Nm and marks the nearest: 38 lands on 40, 15 on 20 and 5 on 0.
  car.engine.maxRevs = 2000.0f;
  car.engine.torque[0] = 15.0f;
  car.engine.torque[1] = 38.0f;
  car.engine.torque[2] = 5.0f;
  Run("carhandling on");
  EXPECT_EQ(Run("Torque"),
            "\nTorque Nm\n"
            "\n@M 40@M   @M  +@M   "
            "\n@M 20@M  +@M   @M   "
            "\n@M  0@M   @M   @M  +"
            "\n\n@M     0  1  2  3  4  5  6  7  8  9 10   x1000 rpm\n"
            "\n1.36Nm = 1lbft\n\n");
}

TEST_F(Tuning, WithoutACar) {
  xk_Vehicle_ClearList();
  // This prints "No vehicle" as well, but the commands are registered before the car is looked up,
  // so the lines below reach their handlers.
  Run("carhandling on");
  struct Row {
    const char* line;
    const char* printed;
  };
  for (const Row& row : {Row{"carhandling", "No vehicle\n"}, Row{"WheelMass 3", "No vehicle\n"},
                         Row{"Torque", "No vehicle\n"}, Row{"VehicleMass", "No Vehicle\n"},
                         Row{"GearRatios", "No physics car\n"}}) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(Run(row.line), row.printed);
  }
}

TEST_F(Tuning, TheCurrentLumpChoosesTheCar) {
  xkDynObject* other = sandbox.AddBox({1, 1, 1}, 10.0f, xk_Sandbox_Pose(5, 0, 0));
  xkVehicle van{};
  van.lump = other->lump;
  // The list would now give the van, so finding the other car proves that the current lump goes
  // before list order.
  xk_Vehicle_Add(&van);  // now first on the list
  EXPECT_EQ(xk_VehicleTuning_CurrentCar(), &van);
  xk_VehicleTuning_SetCurrentLump(car.lump);
  EXPECT_EQ(xk_VehicleTuning_CurrentCar(), &car);
  xk_VehicleTuning_SetCurrentLump(nullptr);
  // A finder that returns null settles the matter: the search does not go on to the list, where
  // two cars are waiting.
  xk_VehicleTuning_SetFinder([]() -> xkVehicle* { return nullptr; });
  EXPECT_EQ(xk_VehicleTuning_CurrentCar(), nullptr);
  // Neither the finder nor the current lump is cleared by the reset in the fixture, so a finder
  // left here would carry over into later tests.
  xk_VehicleTuning_SetFinder(nullptr);
}

TEST_F(Tuning, GravityMarksEveryCarChanged) {
  char value[] = "4.5";
  char* argv[] = {value};
  car.handling.changed = 0;
  xk_VehicleTuning_Gravity(1, argv);
  EXPECT_EQ(car.handling.changed, 1u);
  EXPECT_EQ(xk_VehicleTuning_GravityVector().y, -4.5f);
  xk_Console_ClearText();
  xk_VehicleTuning_Gravity(0, nullptr);
  EXPECT_EQ(xk_Console_GetText(), "Gravity 4.5");
  char nine[] = "9.81";
  argv[0] = nine;
  // Gravity is one static shared by all cars, so it is set back for the tests that follow.
  xk_VehicleTuning_Gravity(1, argv);
}

TEST_F(Tuning, TheSurfaceUnderTheWheels) {
  auto* tarmac = new Material("tarmac");
  auto report = [] {
    xk_Console_ClearText();
    xk_VehicleTuning_Surface(0, nullptr);
    return xk_Console_GetText();
  };
  EXPECT_EQ(report(), "Wheels not on ground\n");
  // Wheel 1 touches a face without a material and wheel 2 touches tarmac. The report follows wheel
  // 1, so the first wheel on the ground decides even when a later one has a material.
  car.wheels[1] = {true, nullptr};
  car.wheels[2] = {true, tarmac};
  EXPECT_EQ(report(), "Face has no material\n");
  car.wheels[1].material = tarmac;
  const std::string name = tarmac->GetPathName() ? tarmac->GetPathName() : "";
  EXPECT_EQ(report(), name + "\nSlip\t                0.00\nFriction Multiplier   1.00\nbumpiness magnitude   0.00\n"
                                  "bumpiness wavelength  1.00\nrolling resistance  0.00\n");
  EXPECT_EQ(xk_VehicleTuning_CurrentSurface(), tarmac);
  // Setting a value gives the material a substance of its own first.
  char key[] = "slip", value[] = "0.35", bad[] = "grip";
  char* argv[] = {key, value};
  xk_Console_ClearText();
  xk_VehicleTuning_Surface(2, argv);
  EXPECT_EQ(xk_Console_GetText(), "");
  const int32_t substance = xk_Material_GetSubstance(tarmac);
  ASSERT_NE(substance, 0);
  EXPECT_FLOAT_EQ(xk_Substance_TyreSurface(substance)->slip, 0.35f);
  argv[0] = bad;
  xk_Console_ClearText();
  xk_VehicleTuning_Surface(2, argv);
  EXPECT_EQ(xk_Console_GetText(), "Incorrect parameters\n");
  // The report above left tarmac as the current surface in a static, so it is cleared before the
  // material is released.
  xk_VehicleTuning_SetCurrentSurface(nullptr);
  xk_Substance_Free(substance);
  tarmac->Release();
}

// The saved file is a list of commands: run on a fresh car it gives back every setting.
TEST_F(Tuning, ASavedFileRestoresTheSettings) {
  Run("carhandling on");
  for (const char* line : {"WheelMass 31.5", "CMposZ 0.25", "GearBox A", "BumpSteer on", "Engine on", "NumGears 2",
                           "GearRatios 2 1.25", "Torque 1000 222", "DriveType r"}) {
    Run(line);
  }
  // The folder part of the name is dropped and ".cfg" is added, so the file lands in the user
  // directory as mycar.cfg.
  EXPECT_EQ(Run("carhandling save ../elsewhere/mycar"), "");
  std::ifstream in(dir.Path() / "mycar.cfg");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string saved = text.str();
  // "carhandling on" has to come before the rows, because on a new console the row names are not
  // commands until it has run.
  EXPECT_EQ(saved.rfind("// Car handling data \n\ncarhandling on\nWheelMass 31.50\n", 0), 0u);
  EXPECT_NE(saved.find("GearBox A\n"), std::string::npos);
  EXPECT_NE(saved.find("GearRatios 2 1.250000\nGearRatios R -4.000000\n\nTorque 0 100.000000\n"), std::string::npos);
  EXPECT_EQ(saved.find("\nTorque \n"), std::string::npos);
  // These 24 characters are the point at 6,000 rpm, the car's highest revs: 100 + 10 * 6 = 160.
  EXPECT_EQ(saved.substr(saved.size() - 24), "Torque 6000 160.000000\n\n");

  const xkVehicle before = car;
  car.handling = {};
  car.engine = {};
  // Makes sure the highest revs can come from nowhere but the file.
  car.engine.maxRevs = 0.0f;
  std::stringstream lines(saved);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '/') Run(line.c_str());
  }
  // A comparison of raw bytes works for the text values because setting one zeroes its whole
  // buffer first. The numbers must survive the two decimals of the file, as 31.5 and 0.25 do.
  EXPECT_EQ(std::memcmp(car.handling.values, before.handling.values, sizeof(before.handling.values)), 0);
  EXPECT_EQ(std::memcmp(&car.engine, &before.engine, sizeof(before.engine)), 0);
}

TEST_F(Tuning, SaveRefusesNamesItCannotUse) {
  // One character over the limit of 200.
  const std::string tooLong = "carhandling save " + std::string(201, 'a');
  for (const std::string& line : {tooLong, std::string("carhandling save dir/"), std::string("carhandling save ..")}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line.c_str()), "Error Writting File\n");
  }
  EXPECT_EQ(Run("carhandling save a b"), "Incorrect parameters\n");
}

}  // namespace
}  // namespace XK
