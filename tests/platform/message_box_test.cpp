/*
 * Checks message boxes without a display: each one is answered by an installed handler if there is
 * one, and otherwise recorded and answered at once. It also checks the hook that Yield runs.
 * Handler, preset answer, hook and record are global, so the fixture resets them around every
 * test.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // An empty function removes a handler or hook, and the answer 0 means none is preset, so the
    // box's first button is returned.
    static void Reset() {
        SetMessageBoxHandler({});
        SetHeadlessMessageBoxAnswer(0);
        SetYieldHook({});
        ShownMessageBoxes().clear();
    }
};

TEST_F(MessageBoxes, HeadlessRecordsAndAnswersTheFirstButton) {
    struct Case {
        unsigned style;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, IDOK},
        {MB_OKCANCEL | MB_TASKMODAL, IDOK},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, IDYES},
        {MB_YESNO, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.style), c.answer);
    }
    ASSERT_EQ(ShownMessageBoxes().size(), std::size(cases));
    // The style is recorded whole, icon bits included, though those do not change the answer.
    EXPECT_EQ(ShownMessageBoxes().front().style, MB_OK | MB_ICONSTOP);

    SetHeadlessMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Line one\r\nLine two", "Zarvane", MB_OKCANCEL), IDCANCEL);
    const MessageBoxRequest& last = ShownMessageBoxes().back();
    // The record holds plain '\n' line ends, whatever the caller passed.
    EXPECT_EQ(last.text, "Line one\nLine two");
    EXPECT_EQ(last.caption, "Zarvane");
}

TEST_F(MessageBoxes, InstalledHandlerAnswersInstead) {
    std::string seen;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        seen = request.text;
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBox(nullptr, "Abort?", "Zarvane", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(seen, "Abort?");
    // A box the handler answered is not recorded.
    EXPECT_TRUE(ShownMessageBoxes().empty());

    SetMessageBoxHandler({});
    EXPECT_EQ(MessageBox(nullptr, "again", "", MB_OKCANCEL), IDOK);
    EXPECT_EQ(ShownMessageBoxes().size(), 1u);
}

TEST_F(MessageBoxes, YieldRunsTheHookButNeverReentersIt) {
    Yield();  // no hook: nothing to do
    int calls = 0;
    // The inner Yield returns without calling the hook, so two outer calls count 2; otherwise this
    // would recurse without end. The hook refers to a local, so it must be gone before anyone
    // yields after the test, which TearDown sees to.
    SetYieldHook([&] {
        ++calls;
        Yield();
    });
    Yield();
    Yield();
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace plat
