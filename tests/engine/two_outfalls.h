#pragma once
// A small deck for the analyses' tests.

#include <string>

namespace halveron::engine {

// A free-flowing reach of 30 miles with two outfalls upstream of a sag near mile 15.
inline const std::string kReach =
    "SIMPLE REACH: TWO OUTFALLS\n"
    "       0.0      30.0       0.0        30\n"
    "DATA\n"
    "DEPTH F          1\n    1           0.0       2.0\n"
    "WIDTH C          1\n    1           0.0      60.0\n"
    "TEMP             1\n    1           0.0      25.0\n"
    "CDECAY           1\n    1           0.0       0.3\n"
    "NDECAY           1\n    1           0.0       0.2\n"
    "C-REAER          3\n"
    "STOP\n"
    "FLOW\n"
    "HEAD          30.0     100.0\n"
    "WWTP EAST     25.0      10.0\n"
    "WWTP WEST     20.0       5.0\n"
    "STOP\n"
    "CBOD\n"
    "HEAD          30.0     100.0       2.0\n"
    "WWTP EAST     25.0      10.0     150.0\n"
    "WWTP WEST     20.0       5.0     100.0\n"
    "STOP\n"
    "NH3\n"
    "HEAD          30.0     100.0       0.1\n"
    "WWTP EAST     25.0      10.0      20.0\n"
    "WWTP WEST     20.0       5.0      15.0\n"
    "STOP\n"
    "DO\n"
    "HEAD          30.0     100.0       8.0\n"
    "WWTP EAST     25.0      10.0       2.0\n"
    "WWTP WEST     20.0       5.0       2.0\n"
    "STOP\n"
    "HALT\n";

}  // namespace halveron::engine
