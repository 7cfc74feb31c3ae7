// The Windows window's face, chosen in the process that draws with it: a
// face the system has, not a name it stands another face in for, drawing the
// window's digits and Japanese. Under Wine, which has none of Windows' own
// Japanese faces, that is the free Japanese face the build installs.
#include "WindowMetrics.h"

#include <gtest/gtest.h>

namespace quorvel::win32 {
namespace {

TEST(WindowFaceTest, IsAnInstalledJapaneseFaceThatDrawsDigitsToo) {
    const WindowFace face = ChooseWindowFace();
    HDC screen = GetDC(nullptr);
    const bool installed = FaceInstalled(screen, face.name.c_str());
    const bool draws = FaceDraws(screen, face.name, face.charSet, kJapaneseAndDigits);
    const std::wstring japanese = AnyJapaneseFace(screen);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(draws);
    // Where any Japanese face is installed, the window takes one.
    if (!japanese.empty()) {
        EXPECT_EQ(face.charSet, SHIFTJIS_CHARSET);
    }
}

} // namespace
} // namespace quorvel::win32
