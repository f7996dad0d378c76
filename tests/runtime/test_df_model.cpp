#include <gtest/gtest.h>

#include "DFModel.h"
#include "ProcessSupport.h"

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
// level word or prefix, and embedded newlines pass unchanged.
TEST_P(DFErrorHandlerPost, WritesTextAndOneNewline)
{
    DFModel block;
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"BlockSize must be >= 1", "BlockSize must be >= 1\n"},
        {"", "\n"},
        {"line one\nline two", "line one\nline two\n"},
        {"trailing\n", "trailing\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StderrOf([&] { GetParam().post(&block, c.text); }), c.expected) << c.text;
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
