// String lists and the string counter table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strlist.h"
#include "text_test_support.h"

namespace {

// Collects the texts from head to tail, so that one comparison checks both content and order; a
// null list gives an empty vector.
std::vector<std::string> Strings(const STR_LIST *list)
{
    std::vector<std::string> out;
    for (; list != nullptr; list = STR_LIST_next(list))
        out.push_back(STR_LIST_string(list));
    return out;
}

TEST(StrList, NewestFirstUniqueAndFind)
{
    // The null pointer ends the arguments. Each text goes in front of the ones before it, so A, B,
    // C reads back as C, B, A.
    STR_LIST *list = STR_LIST_add_list(nullptr, "A", "B", "C", static_cast<const char *>(nullptr));
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(STR_LIST_add_list(list, static_cast<const char *>(nullptr)), list);

    // Present: the same list, nothing allocated; absent: in front.
    const std::string b = "B"; // equal text, another pointer
    EXPECT_EQ(STR_LIST_add_unique(list, b.c_str()), list);
    list = STR_LIST_add_unique(list, "D");
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"D", "C", "B", "A"}));

    EXPECT_EQ(STR_LIST_find(list, "A"), 1);
    EXPECT_EQ(STR_LIST_find(list, "a"), 0); // exact comparison
    EXPECT_EQ(STR_LIST_find(nullptr, "A"), 0);
    EXPECT_EQ(STR_LIST_next(nullptr), nullptr);
    EXPECT_EQ(STR_LIST_string(nullptr), nullptr);
    STR_LIST_free(list);
    STR_LIST_free(nullptr);
}

TEST(StrInt, CountsAndMissingKeys)
{
    LogCapture log;
    STR_INT_init();
    for (const char *key : {"X", "Y", "X"})
        STR_INT_incr(key);
    EXPECT_EQ(STR_INT_value("X"), 2);
    EXPECT_EQ(STR_INT_value("Y"), 1);
    // Keys that are found print nothing. Take also empties the log, so the next Take holds only
    // what the lookup of Z prints.
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(STR_INT_value("Z"), 0);
    const std::string printed = log.Take();
    // rfind from position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(printed.rfind("PROGRAM BUG - Should not be here IbisParser/string.cpp ", 0), 0u)
        << printed;
    STR_INT_init();
    EXPECT_EQ(STR_INT_value("X"), 0);
}

// Many distinct keys: the table grows, every count holds, and a reset
// forgets them all.
TEST(StrInt, ManyDistinctKeys)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 500; ++i)
        keys.push_back("port" + std::to_string(i));
    // The second round repeats the same counts; without the reset, port2 would reach 6 instead of
    // 3.
    for (int round = 0; round < 2; ++round) {
        STR_INT_init();
        // Key i is counted i % 3 + 1 times: port0 once, port1 twice, port2 three times, port3 once
        // again. Neighbouring keys thus differ, and a mix-up between them shows.
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t n = 0; n <= i % 3; ++n)
                STR_INT_incr(keys[i].c_str());
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(STR_INT_value(keys[i].c_str()), static_cast<int>(i % 3 + 1)) << keys[i];
    }
    STR_INT_init();
}

} // namespace
