#include <gtest/gtest.h>

#include "DFModel.h"
#include "ProcessSupport.h"

#include <string>

using namespace QuorvelixModelBuilder;
using QvTest::StderrOf;

TEST(DFModel, BaseOperationsSucceedAndDoNothing)
{
    DFModel block;
    const std::string err = StderrOf([&] {
        EXPECT_TRUE(block.Setup());
        EXPECT_TRUE(block.Initialize());
        EXPECT_TRUE(block.Run());
        EXPECT_TRUE(block.Finalize());
        EXPECT_TRUE(block.UpdateDynamicParameters());
    });
    EXPECT_EQ(err, "");
}

// A derived block's overrides are reached through the base; the ones it does
// not override keep the base result.
TEST(DFModel, DispatchReachesOverrides)
{
    struct Failing : DFModel {
        bool Run() override { return false; }
    };
    Failing failing;
    DFModel& base = failing;
    EXPECT_FALSE(base.Run());
    EXPECT_TRUE(base.Setup());
}

using PostFunction = void (*)(DFModel*, const char*);

struct PostCase {
    const char* name;
    PostFunction post;
};

class DFErrorHandlerPost : public testing::TestWithParam<PostCase> {};

// Every Post function writes exactly the text and one newline: no block name,
// level word or prefix, and embedded newlines pass unchanged; a text around
// and beyond the length that the writer makes on the stack comes out whole.
TEST_P(DFErrorHandlerPost, WritesTextAndOneNewline)
{
    DFModel block;
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"BlockSize must be >= 1", "BlockSize must be >= 1\n"},
        {"", "\n"},
        {"line one\nline two", "line one\nline two\n"},
        {"trailing\n", "trailing\n\n"},
        {std::string(510, 'a'), std::string(510, 'a') + "\n"},
        {std::string(511, 'b'), std::string(511, 'b') + "\n"},
        {std::string(512, 'c'), std::string(512, 'c') + "\n"},
        {std::string(5000, 'd'), std::string(5000, 'd') + "\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StderrOf([&] { GetParam().post(&block, c.text.c_str()); }), c.expected)
            << c.text.size() << " characters: " << c.text.substr(0, 40);
    }
    EXPECT_EQ(StderrOf([&] { GetParam().post(nullptr, "no block"); }), "no block\n");
}

INSTANTIATE_TEST_SUITE_P(AllLevels, DFErrorHandlerPost,
                         testing::Values(PostCase{"Error", &DFErrorHandler::PostError},
                                         PostCase{"Warning", &DFErrorHandler::PostWarning},
                                         PostCase{"Info", &DFErrorHandler::PostInfo},
                                         PostCase{"Log", &DFErrorHandler::PostLog},
                                         PostCase{"Progress", &DFErrorHandler::PostProgress}),
                         [](const testing::TestParamInfo<PostCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DFErrorHandler, QuietQueries)
{
    DFModel block;
    EXPECT_EQ(StderrOf([&] { DFErrorHandler::ClearProgress(&block); }), "");
    EXPECT_FALSE(DFErrorHandler::StopRequested());
    EXPECT_EQ(DFErrorHandler::serviceProvider(), nullptr);
}

TEST(DFErrorHandler, NullTextPrintsEmptyLine)
{
    EXPECT_EQ(StderrOf([] { DFErrorHandler::PostError(nullptr, nullptr); }), "\n");
}
