#pragma once
// Busy water years for the benchmarks: 1,000 users of the open database's
// demo scheme with a day and night order in each of 50 weeks (50,000 orders
// a year).

class Tdm;

namespace benchdata {

constexpr int Users = 1000;
constexpr int Weeks = 50;

// Users U0001 to U1000 with six filled slots a week, a mix of order types and
// water types, in each water year from firstYear to year 33; committed, and
// read once so that timed runs do not pay for first visits.
void FillWaterYears(Tdm &data, int firstYear);

// The demo year alone.
inline void FillWaterYear(Tdm &data)
{
    FillWaterYears(data, 33);
}

} // namespace benchdata
