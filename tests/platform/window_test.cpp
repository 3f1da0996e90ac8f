/*
 * Checks the window layer's rules for classes, creation, extra bytes, messages, text, geometry and
 * focus against a live module instance. The fixture registers one class whose procedure writes
 * selected messages to a shared list, and the tests compare that list with the order they expect.
 * Since creation itself is recorded, a test that looks only at later traffic clears the list after
 * making its windows. Cleanup runs from windows to class to instance, because a class cannot be
 * unregistered while a window of it lives.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/instance.h"

namespace plat {
namespace {

// Procedures are plain function pointers, so what they see goes here.
std::vector<std::string> seen;

// An empty result means the message is not worth recording. The text is read while the message is
// handled, so it must already be set at WM_CREATE and still be readable at WM_DESTROY.
std::string Describe(HWND window, unsigned message) {
    const std::string name = GetWindowText(window);
    switch (message) {
        case WM_CREATE: return name + ":create";
        case WM_DESTROY: return name + ":destroy";
        case WM_USER: return name + ":user";
        case WM_USER + 1: return name + ":user+1";
        case WM_ENABLE: return name + ":enable";
        default: return {};
    }
}

// WM_USER answers ten times its wParam, which lets a sender prove that the result came back from
// this procedure. Other messages go on to the default procedure, which text changes depend on.
intptr_t Recording(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (std::string line = Describe(window, message); !line.empty()) seen.push_back(line);
    if (message == WM_USER && wParam == 1) {
        // Posted from inside a handler: must wait for the current dispatch.
        PostMessage(window, WM_USER + 1, 0, 0);
        // The nested send carries 2, so it does not enter this branch again; it returns 2 * 10 and
        // the line reads "sent 20".
        seen.push_back("sent " + std::to_string(SendMessage(window, WM_USER, 2, 0)));
    }
    if (message == WM_USER) return static_cast<intptr_t>(wParam) * 10;
    return DefWindowProc(window, message, wParam, lParam);
}

// Answering -1 to WM_CREATE vetoes the window, and CreateWindow then returns null.
intptr_t RefusesCreation(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return message == WM_CREATE ? -1 : DefWindowProc(window, message, wParam, lParam);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // The list outlives each test, so lines from an earlier one must go first.
        seen.clear();
        instance = CreateModuleInstance("/tmp/zarvane.dll");
        // Six extra bytes give words at offsets 0, 2 and 4; the last long that fits starts at 2.
        ASSERT_TRUE(RegisterClass("Recorder", Recording, 6, instance));
    }
    void TearDown() override {
        // Some tests have already destroyed a window listed here, so DestroyWindow has to tolerate
        // a dead handle.
        for (HWND window : created) DestroyWindow(window);
        // This also checks for leaks: it fails if any window of the class is left.
        EXPECT_TRUE(UnregisterClass("Recorder", instance));
        DestroyModuleInstance(instance);
    }
    // Only parentless windows are remembered for cleanup, as children go with their parent.
    HWND Make(const std::string& name, HWND parent) {
        HWND window = CreateWindow("Recorder", name, parent ? WS_CHILD : WS_POPUP, 0, 0, 40, 16, parent, 7, instance);
        if (!parent) created.push_back(window);
        return window;
    }
    HINSTANCE instance = nullptr;
    std::vector<HWND> created;
};

TEST_F(Windows, ClassesRegisterOnceAndUnregisterOnlyWhenUnused) {
    EXPECT_FALSE(RegisterClass("recorder", Recording, 0, instance)) << "names compare without case";
    EXPECT_FALSE(RegisterClass("Static", Recording, 0, instance)) << "built-ins are taken";
    EXPECT_FALSE(RegisterClass("Other", nullptr, 0, instance));
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 4, 8, nullptr, 0, instance), nullptr);
    EXPECT_EQ(CreateWindow("Recorder", "", WS_CHILD, 0, 0, 4, 8, nullptr, 0, instance), nullptr) << "child without parent";

    HWND window = Make("w", nullptr);
    EXPECT_EQ(GetClassName(window), "Recorder");
    EXPECT_FALSE(UnregisterClass("Recorder", instance)) << "a window of the class lives";
    EXPECT_FALSE(UnregisterClass("Recorder", nullptr)) << "another module's class";
    EXPECT_FALSE(UnregisterClass("Edit", nullptr));

    ASSERT_TRUE(RegisterClass("Refuser", RefusesCreation, 0, instance));
    EXPECT_EQ(CreateWindow("Refuser", "", WS_POPUP, 0, 0, 4, 8, nullptr, 0, instance), nullptr);
    EXPECT_TRUE(UnregisterClass("Refuser", instance)) << "the refused window is gone";
}

TEST_F(Windows, WindowWordsStayInsideTheExtraBytes) {
    HWND window = Make("w", nullptr);
    EXPECT_EQ(GetWindowWord(window, 0), 0) << "extra bytes start zeroed";
    EXPECT_EQ(SetWindowWord(window, 0, 0x1234), 0);
    EXPECT_EQ(SetWindowWord(window, 0, 0xBEEF), 0x1234);
    // The long fills bytes 2 to 5, right after the word at 0.
    EXPECT_EQ(SetWindowLong(window, 2, -2), 0);
    EXPECT_EQ(GetWindowLong(window, 2), -2);
    EXPECT_EQ(GetWindowWord(window, 0), 0xBEEF) << "the long did not overlap the word";
    // -2 is 0xFFFFFFFE, stored low word first, so offset 4 holds the upper half.
    EXPECT_EQ(GetWindowWord(window, 4), 0xFFFF);

    // A word at 5 would need byte 6, one past the end; a refused write returns 0 and so does the
    // read.
    for (int offset : {-1, 5, 6, 1000}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(SetWindowWord(window, offset, 0x5555), 0);
        EXPECT_EQ(GetWindowWord(window, offset), 0);
    }
    EXPECT_EQ(GetWindowLong(window, 3), 0);
    EXPECT_EQ(SetWindowLong(window, 3, 9), 0);
    EXPECT_EQ(GetWindowWord(window, 4), 0xFFFF) << "an out-of-range long wrote nothing";
    // A record whose class was never registered reads as 0 even at offset 0.
    created.push_back(CreateWindowRecord("Unregistered", "", nullptr, 0));
    EXPECT_EQ(GetWindowWord(created.back(), 0), 0);
}

TEST_F(Windows, CreationAndDestructionReachEveryWindowParentsFirst) {
    HWND top = Make("top", nullptr);
    HWND a = Make("a", top);
    Make("a1", a);
    Make("b", top);
    EXPECT_EQ(seen, (std::vector<std::string>{"top:create", "a:create", "a1:create", "b:create"}));
    EXPECT_EQ(GetParent(a), top);
    // Only direct children count: a and b, not a1.
    EXPECT_EQ(GetChildren(top).size(), 2u);

    seen.clear();
    DestroyWindow(top);
    // The walk is depth first, so a1 comes before its parent's sibling b.
    EXPECT_EQ(seen, (std::vector<std::string>{"top:destroy", "a:destroy", "a1:destroy", "b:destroy"}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(a));
}

// Subclass forwards through this pointer, so it must be set before the first message reaches the
// window.
WNDPROC original = nullptr;

intptr_t Subclass(HWND window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_USER) seen.push_back("subclass");
    return CallWindowProc(original, window, message, message == WM_USER ? wParam + 1 : wParam, lParam);
}

TEST_F(Windows, SubclassingPassesMessagesDownTheChain) {
    HWND window = Make("w", nullptr);
    seen.clear();
    original = SetWindowProc(window, Subclass);
    EXPECT_EQ(original, &Recording);

    // Subclass raises 4 to 5, and Recording answers 5 * 10.
    EXPECT_EQ(SendMessage(window, WM_USER, 4, 0), 50) << "the original saw the changed wParam";
    EXPECT_EQ(seen, (std::vector<std::string>{"subclass", "w:user"}));
    // A null procedure is refused with a null result, and the current one stays in place.
    EXPECT_EQ(SetWindowProc(window, nullptr), nullptr);
    EXPECT_EQ(GetWindowProc(window), &Subclass);
    SetWindowText(window, "renamed");
    EXPECT_EQ(GetWindowText(window), "renamed") << "unhandled messages reach the default procedure";
    EXPECT_EQ(SetWindowProc(window, original), &Subclass);
}

TEST_F(Windows, SentMessagesRunAtOncePostedOnesWhenPumped) {
    HWND window = Make("w", nullptr);
    HWND other = Make("o", nullptr);
    seen.clear();
    EXPECT_TRUE(PostMessage(window, WM_USER, 1, 0));
    EXPECT_TRUE(PostMessage(other, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(&seen), WM_USER, 0, 0));
    // The send overtakes the WM_USER already queued for the same window, so just one line appears.
    EXPECT_EQ(SendMessage(other, WM_USER, 3, 0), 30);
    EXPECT_EQ(seen, (std::vector<std::string>{"o:user"}));

    seen.clear();
    // Two messages were queued beforehand and one was posted during the pump, which still delivers
    // it; the nested send is not counted.
    EXPECT_EQ(PumpMessages(), 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"w:user", "w:user", "sent 20", "o:user", "w:user+1"}));
    EXPECT_EQ(QueuedMessageCount(), 0);

    PostMessage(other, WM_USER, 0, 0);
    DestroyWindow(other);
    seen.clear();
    EXPECT_EQ(PumpMessages(), 0) << "a destroyed window's messages are dropped";
}

TEST_F(Windows, RecordsKeepTheirRedrawFlagAndText) {
    HWND top = CreateWindowRecord("ZarvaneStatus", "Zarvane", nullptr, 0);
    HWND item = CreateWindowRecord("Static", "", top, 101);
    // Starts from a valid window, so a later invalid state can only come from the text change.
    ValidateWindow(item);
    SendMessage(item, WM_SETREDRAW, 0, 0);
    SetWindowText(item, "12345");
    EXPECT_FALSE(IsRedrawEnabled(item));
    EXPECT_FALSE(IsInvalid(item)) << "no drawing while redraw is off";
    SendMessage(item, WM_SETREDRAW, 1, 0);
    EXPECT_TRUE(IsRedrawEnabled(item));
    SetWindowText(item, "67890");
    EXPECT_TRUE(IsInvalid(item));
    EXPECT_EQ(GetWindowText(GetDlgItem(top, 101)), "67890");
    SendMessage(top, WM_SETREDRAW, 0, 0);
    EXPECT_FALSE(IsRedrawEnabled(top)) << "an unregistered class still has the default handling";
    DestroyWindow(top);
}

TEST_F(Windows, GeometryIsInCellsAndStateChangesAreAnnounced) {
    HWND top = CreateWindow("Recorder", "top", WS_POPUP | WS_CAPTION | WS_VISIBLE, 8, 16, 318, 211, nullptr, 0, instance);
    created.push_back(top);
    HWND child = CreateWindow("Recorder", "c", WS_CHILD | WS_VISIBLE, 6, 12, 20, 9, top, 1, instance);
    // A cell is 4 units wide and 8 high, rounded down: 8 + 318 = 326 gives column 81, and 16 + 211
    // = 227 gives row 28.
    EXPECT_EQ(GetWindowRect(top), (RECT{2, 2, 81, 28}));
    EXPECT_EQ(GetClientRect(top), (RECT{0, 0, 77, 24})) << "the frame takes a cell on each side";
    // 6..26 across is cells 1..6; 12..21 down is rows 1..2; inside the frame at 3,3.
    EXPECT_EQ(GetWindowRect(child), (RECT{4, 4, 9, 5}));
    EXPECT_EQ(GetClientRect(child), (RECT{0, 0, 5, 1}));

    seen.clear();
    // The result tells whether the window was disabled before the call, not whether the call
    // worked.
    EXPECT_FALSE(EnableWindow(child, false));
    EXPECT_TRUE(EnableWindow(child, false)) << "it was disabled already";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, true));
    EXPECT_EQ(seen, (std::vector<std::string>{"c:enable", "c:enable"})) << "only changes are announced";

    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), child);
    // True here means the window was visible before.
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child)) << "a hidden parent hides its children";
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), nullptr) << "a destroyed window loses the focus";
}

}  // namespace
}  // namespace plat
