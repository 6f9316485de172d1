/*
 * Checks what is remembered of the commands given to a trainer and what is written to it when
 * control is taken again. note() folds each command into a TrainerIntent. From that,
 * regain_writes() builds the request for control, the start and the held value, in that order,
 * while hold_write() builds only the held value, clamped into the trainer's ranges.
 * reports_control_lost() decides from a single notification whether control is gone.
 */
#include "devices/trainer_intent.hpp"

#include "devices/parsers/gatt_ids.hpp"

#include <gtest/gtest.h>

namespace pelmora::devices {
namespace {

using Payload = std::vector<std::uint8_t>;

// An intent that has seen no commands still asks for control and starts the trainer. Stop removes
// both the start and the target; a later StartOrResume brings back the start alone. Scanning or
// connecting a heart rate monitor changes nothing.
TEST(TrainerIntent, FollowsTheRidesCommands) {
    struct Case {
        std::vector<BleCommand> commands;
        std::vector<Payload> writes;
    };
    const std::vector<Case> cases = {
        {{}, {{0x00}, {0x07}}},
        {{command::RequestControl{}, command::StartOrResume{}, command::SetTargetPower{0x0123}},
         {{0x00}, {0x07}, {0x05, 0x23, 0x01}}},
        // Paused: the trainer dropped its target, and it is not started.
        {{command::SetTargetPower{200}, command::Stop{}}, {{0x00}}},
        // Resumed without a new target yet.
        {{command::SetTargetPower{200}, command::Stop{}, command::StartOrResume{}},
         {{0x00}, {0x07}}},
        {{command::Stop{}, command::StartOrResume{}, command::SetTargetPower{90},
          command::Connect{core::DeviceRole::HeartRate, "x"}, command::StartScan{}},
         {{0x00}, {0x07}, {0x05, 0x5A, 0x00}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // note() accumulates, so every row needs an intent of its own.
        TrainerIntent intent;
        for (const auto& c : cases[i].commands) intent.note(c);
        EXPECT_EQ(regain_writes(intent), cases[i].writes) << "case " << i;
    }
}

// At most one of target and grade is held at a time, so taking control again does not write two
// competing values. A grade without StartOrResume is still preceded by the start, because a new
// intent counts as started.
TEST(TrainerIntent, AGradeIsHeldLikeATargetAndReplacesIt) {
    struct Case {
        std::vector<BleCommand> commands;
        std::vector<Payload> writes;
    };
    const Payload grade_2_5 = {0x11, 0x00, 0x00, 0xFA, 0x00, 40, 51};
    const std::vector<Case> cases = {
        {{command::StartOrResume{}, command::SetGrade{250}}, {{0x00}, {0x07}, grade_2_5}},
        // The later of the two holds.
        {{command::SetGrade{250}, command::SetTargetPower{200}},
         {{0x00}, {0x07}, {0x05, 0xC8, 0x00}}},
        {{command::SetTargetPower{200}, command::SetGrade{250}}, {{0x00}, {0x07}, grade_2_5}},
        // Stop drops the grade as it drops a target.
        {{command::SetGrade{250}, command::Stop{}, command::StartOrResume{}}, {{0x00}, {0x07}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TrainerIntent intent;
        for (const auto& c : cases[i].commands) intent.note(c);
        EXPECT_EQ(regain_writes(intent), cases[i].writes) << "case " << i;
    }
}

// Ranges are given when the write is built, not when the command is noted, so the intent keeps the
// value as asked and the limits apply only to what goes out.
TEST(TrainerIntent, WhatIsHeldIsClampedIntoTheTrainersRanges) {
    // A trainer of 50…800 W and −5…+10 %.
    const TrainerRanges ranges{PowerRange{50, 800, 1}, InclinationRange{-500, 1000, 50}};
    struct Case {
        BleCommand command;
        Payload write;
    };
    // 1200 W is cut to 800 = 0x0320, sent as 20 03. A grade of −1000 is raised to −500 = 0xFE0C,
    // sent as 0C FE.
    const std::vector<Case> cases = {
        {command::SetTargetPower{1200}, {0x05, 0x20, 0x03}},                 // 800
        {command::SetTargetPower{20}, {0x05, 0x32, 0x00}},                   // 50
        {command::SetTargetPower{300}, {0x05, 0x2C, 0x01}},                  // inside
        {command::SetGrade{2000}, {0x11, 0x00, 0x00, 0xE8, 0x03, 40, 51}},   // +10.00 %
        {command::SetGrade{-1000}, {0x11, 0x00, 0x00, 0x0C, 0xFE, 40, 51}},  // −5.00 %
        {command::SetGrade{-250}, {0x11, 0x00, 0x00, 0x06, 0xFF, 40, 51}},   // inside
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TrainerIntent intent;
        intent.note(cases[i].command);
        EXPECT_EQ(hold_write(intent, ranges), cases[i].write) << "case " << i;
        // Without ranges the value goes out as asked.
        EXPECT_TRUE(hold_write(intent, {}).has_value());
    }
    TrainerIntent stopped;
    stopped.note(command::SetGrade{100});
    stopped.note(command::Stop{});
    // After a stop there is no write at all, rather than one that sets the grade to zero.
    EXPECT_FALSE(hold_write(stopped, ranges).has_value());
}

// Control is lost when the status characteristic sends 0xFF, or when a control point reply carries
// result 0x05 for an opcode other than 0x00. A refusal of opcode 0x00 answers the attempt to gain
// control, so it is not counted as a loss.
TEST(TrainerIntent, WhatSaysControlIsLost) {
    const auto status = central::Uuid::from_u16(gatt::kFitnessMachineStatus);
    const auto control_point = central::Uuid::from_u16(gatt::kFitnessMachineControlPoint);
    const auto bike_data = central::Uuid::from_u16(gatt::kIndoorBikeData);
    struct Case {
        central::Uuid uuid;
        Payload value;
        bool lost;
    };
    // The bike data row starts with the same 0xFF as the first status row, so the characteristic
    // has to be checked as well as the bytes. Empty and truncated values report no loss.
    const std::vector<Case> cases = {
        {status, {0xFF}, true},
        {status, {0x04}, false},  // started by the user
        {status, {}, false},
        {control_point, {0x80, 0x05, 0x05}, true},  // Set Target Power not permitted
        {control_point, {0x80, 0x07, 0x05}, true},
        {control_point, {0x80, 0x00, 0x05}, false},  // Request Control itself refused
        {control_point, {0x80, 0x05, 0x01}, false},  // success
        {control_point, {0x80, 0x05}, false},
        {bike_data, {0xFF, 0x00, 0x05}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reports_control_lost({cases[i].uuid, cases[i].value}), cases[i].lost)
            << "case " << i;
    }
}

}  // namespace
}  // namespace pelmora::devices
