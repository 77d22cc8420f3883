#pragma once
// Names of parameterised cases: a case's own name with every character that
// a test name may not hold turned into '_' ("four rates" -> "four_rates").

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testcase {

struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    }
};

} // namespace testcase
