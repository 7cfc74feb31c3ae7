// The folder list's icons are the shell's folders, not the page a document
// gets: under Wine the stock icon's call answered with the document's.
#include "FolderIcons.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <vector>

namespace quorvel::win32 {
namespace {

constexpr int kSize = 16;

// The icon drawn on white, pixel by pixel.
std::vector<DWORD> Pixels(HICON icon) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = kSize;
    format.bmiHeader.biHeight = -kSize;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC context = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(context, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(context, bitmap);
    const RECT all{0, 0, kSize, kSize};
    FillRect(context, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(context, 0, 0, icon, kSize, kSize, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const auto* first = static_cast<const DWORD*>(bits);
    std::vector<DWORD> pixels(first, first + kSize * kSize);
    SelectObject(context, previous);
    DeleteObject(bitmap);
    DeleteDC(context);
    return pixels;
}

std::vector<DWORD> ListIcon(HIMAGELIST icons, int index) {
    HICON icon = ImageList_GetIcon(icons, index, ILD_NORMAL);
    std::vector<DWORD> pixels = Pixels(icon);
    DestroyIcon(icon);
    return pixels;
}

TEST(FolderIconsTest, AreFoldersNotDocuments) {
    HIMAGELIST icons = FolderIcons(96);
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(icons), 2);
    const std::vector<DWORD> closed = ListIcon(icons, 0);
    const std::vector<DWORD> open = ListIcon(icons, 1);
    ImageList_Destroy(icons);

    // A document, as the shell shows a file, and shell32's first icon, its
    // document: a folder is drawn as neither.
    SHFILEINFOW file{};
    ASSERT_NE(SHGetFileInfoW(L"page.txt", FILE_ATTRIBUTE_NORMAL, &file, sizeof file,
                             SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON),
              0U);
    const std::vector<DWORD> document = Pixels(file.hIcon);
    DestroyIcon(file.hIcon);
    HICON first = nullptr;
    ASSERT_EQ(ExtractIconExW(L"shell32.dll", 0, nullptr, &first, 1), 1U);
    const std::vector<DWORD> shellDocument = Pixels(first);
    DestroyIcon(first);

    const std::vector<DWORD> blank(kSize * kSize, 0x00FFFFFF);
    for (const auto* folder : {&closed, &open}) {
        EXPECT_NE(*folder, blank);
        EXPECT_NE(*folder, document);
        EXPECT_NE(*folder, shellDocument);
    }
}

} // namespace
} // namespace quorvel::win32
