#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/paint.h"
#include "sim/commands.h"
#include "tests/native/sim_fixture.h"
#include "tests/win32/win32_fixture.h"

namespace {

::testing::Environment* const gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

const int kWidth = 400, kHeight = 300;
const std::uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kGreen = 0x00FF00, kUntouched = 0xFF00FF;

// Paints into a 32-bit top-down DIB standing in for the window, so every pixel
// that reaches "the window" can be read back.
class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSimulation();
        earthX = 100;
        earthY = 50;
        satelliteX = 300;
        satelliteY = 200;
        window = CreateTestWindow("BrennikPaintTarget", DefWindowProcA, kWidth, kHeight, false);
    }
    void TearDown() override { DestroyWindow(window); }
    void Paint() {
        PaintScene(window, canvas.dc);
        GdiFlush();
    }
    std::uint32_t At(int x, int y) const { return canvas.At(x, y); }
    int Count(std::uint32_t colour) const {
        int n = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) n += (canvas.pixels[i] & 0xFFFFFF) == colour;
        return n;
    }

    HWND window = NULL;
    PixelCanvas canvas{kWidth, kHeight, kUntouched};
};

TEST_F(PaintTest, BlackCanvasBlueDiscGreenDot) {
    Paint();
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(kWidth - 1, kHeight - 1), kBlack);
    EXPECT_EQ(At(150, 100), kBlue) << "disc centre";
    EXPECT_EQ(At(103, 100), kBlue);
    EXPECT_EQ(At(196, 100), kBlue);
    EXPECT_EQ(At(150, 53), kBlue);
    EXPECT_EQ(At(101, 51), kBlack) << "corners of the square lie outside the inscribed disc";
    EXPECT_EQ(At(198, 148), kBlack);
    EXPECT_EQ(At(98, 100), kBlack) << "nothing left of the square";
    EXPECT_EQ(At(305, 205), kGreen);
    EXPECT_EQ(At(300, 200), kBlack);
    EXPECT_NEAR(Count(kBlue), 7854, 250) << "a disc of diameter 100";
    EXPECT_NEAR(Count(kGreen), 79, 20) << "a dot of diameter 10";
    EXPECT_EQ(Count(kUntouched), 0) << "the whole client area was copied";
}

TEST_F(PaintTest, DotIsDrawnOverTheDisc) {
    satelliteX = 145;
    satelliteY = 95;
    Paint();
    EXPECT_EQ(At(150, 100), kGreen);
    EXPECT_EQ(At(150, 90), kBlue);
    EXPECT_NEAR(Count(kBlue) + Count(kGreen), 7854, 250);
}

TEST_F(PaintTest, ZoomGrowsTheDiscRightAndDown) {
    ZoomIn();
    Paint();
    EXPECT_EQ(At(200, 150), kBlue) << "centre of the 200 px square from (100, 50)";
    EXPECT_EQ(At(290, 150), kBlue);
    EXPECT_EQ(At(95, 150), kBlack);
    EXPECT_NEAR(Count(kBlue), 31416 - 79, 600);
}

TEST_F(PaintTest, ShapesOffTheCanvasAreClipped) {
    earthX = -50;
    earthY = -50;
    satelliteX = kWidth - 5;
    satelliteY = -5;
    Paint();
    EXPECT_EQ(At(0, 0), kBlue);
    EXPECT_EQ(At(45, 0), kBlue);
    EXPECT_EQ(At(kWidth - 1, 1), kGreen);
    EXPECT_NEAR(Count(kBlue), 7854 / 4, 120);
    earthX = -100000;
    satelliteY = 2147483000;
    Paint();
    EXPECT_EQ(Count(kBlue) + Count(kGreen), 0);
    EXPECT_EQ(Count(kBlack), kWidth * kHeight);
}


// Wine has no count of a process's GDI objects, but its handle table is
// finite: a paint that leaked a bitmap or a context would shrink the room left.
const int kObjectProbeLimit = 100000;

int CreatableGdiObjects() {
    std::vector<HGDIOBJ> objects;
    for (int i = 0; i < kObjectProbeLimit; ++i) {
        HGDIOBJ pen = CreatePen(PS_SOLID, 1, RGB(i & 255, 0, 0));
        if (!pen) break;
        objects.push_back(pen);
    }
    for (HGDIOBJ object : objects) DeleteObject(object);
    return static_cast<int>(objects.size());
}

TEST_F(PaintTest, RepeatedPaintsLeakNoGdiObject) {
    Paint();
    const int before = CreatableGdiObjects();
    ASSERT_LT(before, kObjectProbeLimit) << "the handle table should run out first";
    for (int i = 0; i < 3000; ++i) PaintScene(window, canvas.dc);
    const int after = CreatableGdiObjects();
    EXPECT_GE(after, before - 4) << "before " << before << " after " << after;
}

// Windows refuses to delete a bitmap still selected into a DC, and the frame then
// leaks at every paint; Wine defers the delete instead, so nothing would show.
// The paint's own calls are watched through this program's imports.
extern "C" void* importedCreateCompatibleDC __asm__("__imp__CreateCompatibleDC@4");
extern "C" void* importedDeleteObject __asm__("__imp__DeleteObject@4");

struct DeletedBitmaps {
    int all = 0, stillSelected = 0;
};
DeletedBitmaps deleted;
HDC lastMemoryDc = NULL;
decltype(&CreateCompatibleDC) realCreateCompatibleDC;
decltype(&DeleteObject) realDeleteObject;

HDC WINAPI WatchedCreateCompatibleDC(HDC dc) { return lastMemoryDc = realCreateCompatibleDC(dc); }

BOOL WINAPI WatchedDeleteObject(HGDIOBJ object) {
    if (GetObjectType(object) == OBJ_BITMAP) {
        ++deleted.all;
        deleted.stillSelected += lastMemoryDc && GetCurrentObject(lastMemoryDc, OBJ_BITMAP) == object;
    }
    return realDeleteObject(object);
}


// The DC's clip region would clip a copy of the whole client area anyway, so what
// the paint asks to copy is read from its call.
extern "C" void* importedBitBlt __asm__("__imp__BitBlt@36");
RECT copied;
decltype(&BitBlt) realBitBlt;

BOOL WINAPI WatchedBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD operation) {
    copied = {x, y, x + width, y + height};
    return realBitBlt(target, x, y, width, height, source, sourceX, sourceY, operation);
}

TEST_F(PaintTest, OnlyTheClipBoxReachesTheWindow) {
    IntersectClipRect(canvas.dc, 120, 60, 180, 140);
    copied = {};
    realBitBlt = Redirect(importedBitBlt, &WatchedBitBlt);
    Paint();
    Redirect(importedBitBlt, realBitBlt);
    EXPECT_EQ(Count(kUntouched), kWidth * kHeight - 60 * 80);
    EXPECT_EQ(At(150, 100), kBlue);
    EXPECT_EQ(At(119, 100), kUntouched);
    EXPECT_EQ(At(180, 100), kUntouched);
    EXPECT_EQ(At(150, 59), kUntouched);
    EXPECT_EQ((std::vector<LONG>{copied.left, copied.top, copied.right, copied.bottom}),
              (std::vector<LONG>{120, 60, 180, 140}))
        << "the paint copies its clip box alone";
}

// The C runtime's allocations, counted through this program's imports: Wine's
// heaps hand small blocks out of larger groups, so walking them does not show a
// few bytes kept a paint, but every block the paint asks for passes here.
// operator new and delete reach the runtime through malloc and free.
extern "C" void* importedMalloc __asm__("__imp__malloc");
extern "C" void* importedCalloc __asm__("__imp__calloc");
extern "C" void* importedRealloc __asm__("__imp__realloc");
extern "C" void* importedFree __asm__("__imp__free");
long allocations = 0, releases = 0;
decltype(&malloc) realMalloc;
decltype(&calloc) realCalloc;
decltype(&realloc) realRealloc;
decltype(&free) realFree;

void* __cdecl CountedMalloc(size_t size) {
    ++allocations;
    return realMalloc(size);
}

void* __cdecl CountedCalloc(size_t count, size_t size) {
    ++allocations;
    return realCalloc(count, size);
}

// A block moved keeps its count; one made from nothing, or given back, changes it.
void* __cdecl CountedRealloc(void* block, size_t size) {
    allocations += block == NULL;
    releases += block != NULL && size == 0;
    return realRealloc(block, size);
}

void __cdecl CountedFree(void* block) {
    releases += block != NULL;
    realFree(block);
}

// A window left animating paints twenty times a second: four bytes kept a paint is
// some 7 MB a day. The blocks are counted around a thousand paints, once GDI+ has
// made what it keeps.
TEST_F(PaintTest, RepeatedPaintsKeepNoBlockOfMemory) {
    const int kPaints = 1000;
    for (int i = 0; i < 100; ++i) PaintScene(window, canvas.dc);
    allocations = releases = 0;
    realMalloc = Redirect(importedMalloc, &CountedMalloc);
    realCalloc = Redirect(importedCalloc, &CountedCalloc);
    realRealloc = Redirect(importedRealloc, &CountedRealloc);
    realFree = Redirect(importedFree, &CountedFree);
    for (int i = 0; i < kPaints; ++i) PaintScene(window, canvas.dc);
    Redirect(importedMalloc, realMalloc);
    Redirect(importedCalloc, realCalloc);
    Redirect(importedRealloc, realRealloc);
    Redirect(importedFree, realFree);
    EXPECT_EQ(allocations, releases)
        << allocations << " blocks allocated over " << kPaints << " paints, " << releases << " freed";
}

TEST_F(PaintTest, FrameIsDeselectedBeforeItIsDeleted) {
    deleted = {};
    realCreateCompatibleDC = Redirect(importedCreateCompatibleDC, &WatchedCreateCompatibleDC);
    realDeleteObject = Redirect(importedDeleteObject, &WatchedDeleteObject);
    Paint();
    Redirect(importedCreateCompatibleDC, realCreateCompatibleDC);
    Redirect(importedDeleteObject, realDeleteObject);
    EXPECT_EQ(deleted.all, 1) << "the paint deletes its one frame bitmap";
    EXPECT_EQ(deleted.stillSelected, 0) << "deleted while still selected into the memory DC";
}

}  // namespace
