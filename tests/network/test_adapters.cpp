/*
 * Tests the address helpers of Adapters: the directed broadcast worked out from an address and a
 * mask, parsing an override list of address/mask pairs, and the override variable replacing the
 * system's adapter list whenever it is set.
 */
#include "network/adapters.h"

#include <gtest/gtest.h>

TEST(Adapters, DirectedBroadcastFromAddressAndMask)
{
    struct Case {
        const char* address;
        const char* mask;
        const char* broadcast;
    };
    const Case cases[] = {
        {"127.0.0.0", "255.255.255.0", "127.0.0.255"},
        {"127.0.0.1", "255.255.255.0", "127.0.0.255"},
        {"127.1.0.1", "255.255.0.0", "127.1.255.255"},
        {"192.168.209.10", "255.255.255.0", "192.168.209.255"},
        {"10.0.0.5", "255.0.0.0", "10.255.255.255"},
        {"127.0.0.130", "255.255.255.128", "127.0.0.255"},
        {"127.0.0.100", "255.255.255.128", "127.0.0.127"},
        {"127.000.001.010", "255.255.255.000", "127.0.1.255"}, // leading zeros are decimal
        {"127.0.0", "255.255.255.0", ""},
        {"127.0.0.1", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adapters::directedBroadcast(c.address, c.mask), QString::fromLatin1(c.broadcast))
            << c.address << "/" << c.mask;
}

TEST(Adapters, OverrideListIsParsedPairByPair)
{
    const QList<AdapterAddress> list =
        Adapters::parseList(" 127.0.0.1/255.255.255.0 ;127.1.0.1/255.255.0.0;bad;0.0.0.0/255.0.0.0;127.2.0.1/x;");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].address, "127.0.0.1");
    EXPECT_EQ(list[0].mask, "255.255.255.0");
    EXPECT_EQ(list[1].address, "127.1.0.1");
    EXPECT_EQ(list[1].mask, "255.255.0.0");
}

TEST(Adapters, EnvironmentReplacesTheSystemList)
{
    qputenv(Adapters::kOverrideVariable, "127.0.0.1/255.255.255.0");
    const QList<AdapterAddress> list = Adapters::local();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].address, "127.0.0.1");
    qputenv(Adapters::kOverrideVariable, "");
    EXPECT_TRUE(Adapters::local().isEmpty()); // set but empty: no adapters, never the real ones
    // Unsetting the variable lets later tests see the system list again.
    qunsetenv(Adapters::kOverrideVariable);
}
