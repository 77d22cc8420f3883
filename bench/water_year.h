#pragma once
// A busy water year for the benchmarks: 1,000 users of the open database's
// demo scheme with a day and night order in each of 50 weeks (50,000 orders).

class Tdm;

namespace benchdata {

constexpr int Users = 1000;
constexpr int Weeks = 50;

// Users U0001 to U1000 with six filled slots a week, a mix of order types and
// water types; committed.
void FillWaterYear(Tdm &data);

} // namespace benchdata
