// The machine code: two decimal digits and the adapter address in upper-case hex.
#include "machinecode.h"

#include <gtest/gtest.h>

#include <regex>

TEST(MachineCode, FormatOfAUsualNetworkCard)
{
    std::string code = getMacAddress();
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{2}[0-9A-F]{12}"))) << code;
    EXPECT_EQ(getMacAddress(), code); // stable between calls
}
